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
#include <QObject>
#include <QStringList>
#include <QTimer>

// Everything that belongs to one loaded profile, addressed by its slot number. Slot 0 is the
// start-up log; its other elements exist but are never used.
class BotSlot : public QObject {
    Q_OBJECT
public:
    explicit BotSlot(int index, QObject* parent = nullptr);

    // The profiles that lMerger names, as profile names.
    QStringList BoundProfiles() const;

    const int Index;

    BNCS bncs;
    QTimer tmrQueue; // sends the output queue, one line a tick
    OutputQueue lQueue{tmrQueue, bncs};
    ActivityLog rtbLog;
    LogFile logFile; // rtbLog's lines on disk
    QTimer tmrLoad; // closes a mass-join counting window
    UserDatabase lDB;
    QTimer tmrFlood; // marks the flood check
    TextList lSafe;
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
};
