#pragma once

#include "bot/log/ActivityLog.h"
#include "bot/log/LogFile.h"
#include "bot/lists/ModerationLists.h"
#include "bot/lists/TempBanList.h"
#include "bot/moderation/JoinModeration.h"
#include "bot/moderation/ModerationState.h"
#include "bot/moderation/OutputQueue.h"
#include "bot/moderation/TalkModeration.h"
#include "bot/Reconnect.h"
#include "bot/SlotEvents.h"
#include "bot/SlotStatus.h"
#include "bot/channel/Roster.h"
#include "client/BNCS.h"
#include "profiles/ListFile.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <memory>

class QLockFile;

// Everything that belongs to one loaded profile, addressed by its slot number. Slot 0 is the
// start-up log; its other elements exist but are never used.
class BotSlot : public QObject {
    Q_OBJECT
public:
    // How long a server may take to answer a logon.
    static constexpr int LogonTimeoutMs = 30000;

    explicit BotSlot(int index, QObject* parent = nullptr);
    ~BotSlot() override;

    // The profiles that boundProfiles names, as profile names.
    QStringList BoundProfileNames() const;
    // The moderation list kept in that list file (ListFileName); nullptr for the temporary bans and
    // the bound profiles, which are kept otherwise.
    ModerationList* ListOf(const char* fileName);

    const int Index;
    SlotStatus status; // kept by the host from the client's events
    // Held while the profile is loaded: one program at a time runs a profile.
    std::unique_ptr<QLockFile> profileLock;

    BNCS bncs;
    // Where its client's events go, in order (see SlotEvents).
    SlotEvents events{*this, bncs};
    QTimer queueTimer; // sends the output queue, one line a tick
    OutputQueue outputQueue{queueTimer, bncs};
    ActivityLog activityLog;
    LogFile logFile; // activityLog's lines on disk
    Roster roster;   // the users in the channel

    // The moderation lists, each mirrored by a file of the profile.
    UserDatabase userDatabase;             // who may command the bot, and how much
    NameList bannedNames;                  // banned whenever they join
    TempBanList tempBans;                  // banned until their bans end
    SubstringList tagBans{false};          // banned when the name holds one; letter case matters
    SubstringList phraseBans{true};        // banned when a line holds one; letter case does not
    NameList lockedNames;                  // ignored altogether
    NameList safelist;                     // never banned or kicked by the automatic rules or a wildcard
    TextList boundProfiles;                // profiles whose lists are written with this one's

    ModerationState moderation;
    QTimer massJoinTimer; // closes a mass-join counting window
    QTimer floodTimer;    // marks the flood check
    QTimer tempBanTimer;  // lifts the temporary ban that ends next
    QTimer announceTimer; // says the profile's announcement
    JoinModeration joinModeration{{bannedNames, tempBans, tagBans, safelist}, bncs, roster, outputQueue, moderation,
                                  massJoinTimer};
    TalkModeration talkModeration{{lockedNames, phraseBans, safelist, userDatabase}, bncs, outputQueue, moderation};

    // Trying a lost connection again, when the profile's "Reconnect" switch is on.
    QTimer reconnectTimer;
    ReconnectPolicy reconnect;
    QElapsedTimer loggedOnSince;  // running while the connection is logged on
    bool retryStopped = false;    // by the operator, or by an answer that trying again cannot change
    int shortSessions = 0;        // logons in a row that the server ended within a minute

    // A logon under way: the server's answer is waited for this long. Only a few bots log on at a
    // time; the others wait their turn.
    QTimer logonTimer;
    bool logonInFlight = false;
    bool waitingToLogOn = false;
    bool operatorDisconnect = false; // while the operator's disconnection runs: its end is no error
};
