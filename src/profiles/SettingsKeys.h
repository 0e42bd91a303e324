#pragma once

#include "profiles/ChatServers.h"
#include "profiles/Products.h"

#include <QByteArrayView>

// A key of a profile's settings file that the program reads.
struct SettingsKey {
    enum class Kind { Text, Switch, Password };
    const char* section;
    const char* name;
    // What a new profile made with every key gets: what the program does when the key is empty, or
    // the value that the profile windows have always started the key with.
    const char* newValue;
    Kind kind;
};

// Every key the program reads, in the order a new settings file lists them.
inline constexpr SettingsKey SettingsKeys[] = {
    {"Login", "Username", "", SettingsKey::Kind::Text},
    {"Login", "Password", "", SettingsKey::Kind::Password},
    {"Login", "Server", RegionalServers[0], SettingsKey::Kind::Text},
    {"Login", "Product", NewProfileProduct, SettingsKey::Kind::Text},
    {"Login", "Channel", "", SettingsKey::Kind::Text},
    // Empty refuses to connect; the product's own byte is what the setup window would fill in.
    {"Login", "Verbyte", VersionByteOf(NewProfileProduct), SettingsKey::Kind::Text},
    {"Login", "Realm Password", "password", SettingsKey::Kind::Password},
    {"Settings", "Trigger", "!", SettingsKey::Kind::Text},
    {"Settings", "Queue Wait", "500", SettingsKey::Kind::Text},
    {"Settings", "Reconnect", "False", SettingsKey::Kind::Switch},
    {"Settings", "Show Channel Talk", "False", SettingsKey::Kind::Switch},
    // Empty counts as on: profiles made before it take commands by whisper too.
    {"Settings", "Whisper Commands", "True", SettingsKey::Kind::Switch},
    {"Settings", "Ping Ban", "False", SettingsKey::Kind::Switch},
    // Empty: ping banning bans nobody.
    {"Settings", "Ping Limit", "", SettingsKey::Kind::Text},
    {"Settings", "Hash Ban", "False", SettingsKey::Kind::Switch},
    {"Settings", "Load Ban", "False", SettingsKey::Kind::Switch},
    {"Settings", "Flood Ban", "False", SettingsKey::Kind::Switch},
    {"Settings", "Greet", "", SettingsKey::Kind::Text},
    {"Settings", "Announce", "", SettingsKey::Kind::Text},
    {"Settings", "Announce Every", "0", SettingsKey::Kind::Text},
    // A connection of "connections.ini" whose list set the profile shares; empty: its own files.
    {"Settings", "Shared Lists", "", SettingsKey::Kind::Text},
};

// The key that the text names, as "Key" or "Section/Key", without regard to ASCII case; nullptr
// when it names none.
const SettingsKey* FindSettingsKey(QByteArrayView typed);
