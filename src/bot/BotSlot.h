#pragma once

#include "bot/ActivityLog.h"
#include "bot/Roster.h"
#include "client/BNCS.h"
#include "profiles/ListFile.h"

#include <QObject>
#include <QTimer>

// Everything that belongs to one loaded profile, addressed by its slot number. Slot 0 is the
// start-up log; its other elements exist but are never used.
class BotSlot : public QObject {
    Q_OBJECT
public:
    explicit BotSlot(int index, QObject* parent = nullptr);

    const int Index;

    BNCS bncs;
    QTimer tmrQueue; // sends the output queue, one line a tick
    TextList lQueue;
    ActivityLog rtbLog;
    QTimer tmrLoad;  // closes a mass-join counting window
    TextList lDB;
    QTimer tmrFlood; // marks the flood check
    TextList lSafe;
    TextList lBanned;
    TextList lTB;
    TextList lLocked;
    TextList lPB;
    Roster lvChannel;
    TextList lMerger;
};
