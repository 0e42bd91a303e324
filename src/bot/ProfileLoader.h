#pragma once

#include <QByteArray>
#include <QString>

class BotHost;

// What the setup window edits: the "Login" settings of a profile, as typed.
struct SetupFields {
    QByteArray Username;
    QByteArray Password;
    QByteArray Server;
    QByteArray Product;
    QByteArray Channel;
    QByteArray Verbyte;
};

// Loads a profile into a slot or re-reads it. With newSlot the slot's log is started and its lists
// are read from their files; every call copies the settings into the slot's client and sets the
// queue pace. Settings are read from the file at each call, so hand edits take effect. A failure
// stops the load where it happened and is reported through the host (ProfileLoadFailed); returns
// false then.
bool LoadProfile(BotHost& host, int slot, const QString& profileName, bool newSlot);

// Reads every list of the slot's profile from its file (the temporary bans too, saying in the log
// how many of their lines were skipped) and sets the temporary bans' timer.
void LoadLists(BotHost& host, int slot);

// Adds a slot for the profile that the name stands for (found without regard to case) at the end
// and loads it, as the profile loader, halcyon-cli and the load command do. The slot holds the
// profile's lock file until the program ends. A name that is no profile, a profile loaded already
// and one that another program holds are refused with a reason and no slot is added; returns the
// slot or 0.
int LoadNewProfile(BotHost& host, const QString& typedName, QString* error = nullptr);

// Stores the setup window's fields into the profile's settings and reads them back into the slot.
void SaveProfileSetup(BotHost& host, int slot, const QString& profileName, const SetupFields& fields);

// The fields as the slot's client holds them, for the setup window.
SetupFields CurrentSetup(const BotHost& host, int slot);
