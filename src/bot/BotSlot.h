#pragma once

#include "bot/ActivityLog.h"
#include "bot/LogFile.h"
#include "bot/ModerationLists.h"
#include "bot/OutputQueue.h"
#include "bot/Reconnect.h"
#include "bot/Roster.h"
#include "client/BNCS.h"
#include "profiles/ListFile.h"

#include <QElapsedTimer>
#include <QHash>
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
    explicit BotSlot(int index, QObject* parent = nullptr);
    ~BotSlot() override;

    // The profiles that lMerger names, as profile names.
    QStringList BoundProfiles() const;

    const int Index;
    // Held while the profile is loaded: one program at a time runs a profile.
    std::unique_ptr<QLockFile> profileLock;

    BNCS bncs;
    QTimer tmrQueue; // sends the output queue, one line a tick
    OutputQueue lQueue{tmrQueue, bncs};
    ActivityLog rtbLog;
    LogFile logFile; // rtbLog's lines on disk
    QTimer tmrLoad; // closes a mass-join counting window
    UserDatabase lDB;
    QTimer tmrFlood; // marks the flood check
    NameList lSafe; // never banned or kicked by the automatic rules or a wildcard
    NameList lBanned;
    SubstringList lTB{false}; // letter case matters in a tag
    NameList lLocked;
    SubstringList lPB{true}; // but not in a phrase
    Roster lvChannel;
    TextList lMerger;

    // Trying a lost connection again, when the profile's "Reconnect" switch is on.
    QTimer tmrReconnect;
    ReconnectPolicy reconnect;
    QElapsedTimer loggedOnSince;  // running while the connection is logged on
    bool retryStopped = false;    // by the operator, or by an answer that trying again cannot change
    int shortSessions = 0;        // logons in a row that the server ended within a minute

    // When each speaker's "?trigger" was last answered (folded name, ms of answerClock).
    QHash<QByteArray, qint64> triggerAnswers;
    QElapsedTimer answerClock;
    // The mass-join window's names reached their cap; said once a window.
    bool massJoinFull = false;
};
