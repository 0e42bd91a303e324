#pragma once

#include "LogTexts.h"
#include "ScratchPostgres.h"

#include "bot/BotHost.h"
#include "bot/BotSlot.h"
#include "bot/ProfileLoader.h"
#include "commands/CommandProcessor.h"
#include "profiles/IniFile.h"
#include "profiles/ProfileName.h"
#include "profiles/ProfileStore.h"
#include "sharing/SharedLists.h"

#include <QTemporaryDir>

#include <memory>

// One program with its host, commands and shared lists, and the profile "alpha" on a list set of a
// scratch server, in a folder of its own or in one given. make: the profile is made first, its
// "Shared Lists" naming the connection "clan" to the set; otherwise the folder's profile is loaded
// as it stands (server may then be null).
struct ProgramOnSet {
    ProgramOnSet(const ScratchPostgres* server, const QString& set, const QString& folder = {}, bool make = true)
        : dir(folder.isEmpty() ? std::make_unique<QTemporaryDir>() : nullptr), path(folder.isEmpty() ? dir->path() : folder),
          host(path), commands(host), shared(host) {
        host.SetListSharing(&shared);
        QString error;
        if (make) {
            CreateProfile(path, Profile(), &error);
            WriteIniValue("Settings", "Shared Lists", "clan", SettingsFile(path, Profile()));
            server->WriteConnections(path, QStringLiteral("clan"), set);
        }
        slot = LoadNewProfile(host, Profile(), &error);
    }
    ~ProgramOnSet() { host.SetListSharing(nullptr); }

    static QString Profile() { return QStringLiteral("alpha"); }
    BotSlot& Slot() const { return *host.Slot(slot); }
    void Run(const QByteArray& line) { host.EnterLocalCommand(slot, line); }
    QString Log() const { return LogTexts(Slot().activityLog).join(QLatin1Char('\n')); }
    bool Reachable() const { return shared.Reachable(slot); }
    QString Journal() const { return ProfileFile(path, Profile(), SharedLists::JournalFileName); }

    std::unique_ptr<QTemporaryDir> dir;
    QString path;
    BotHost host;
    CommandProcessor commands;
    SharedLists shared;
    int slot = 0;
};
