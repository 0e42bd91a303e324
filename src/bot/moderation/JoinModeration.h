#pragma once

#include "bot/log/ActivityLog.h"

#include <QByteArray>
#include <QString>

#include <functional>

class BNCS;
class NameList;
class TempBanList;
class OutputQueue;
class QTimer;
class Roster;
class SubstringList;
struct ModerationState;
struct ModerationSwitches;

// The join rules of one slot. A user who joins is counted for the mass-join check, then the first
// rule that matches bans the user, or the user is let in (the roster, the last joined) and may be
// greeted, once the counting window of the join has closed without a mass join. Once a mass join
// was banned, joins that follow each other within a second are banned too, until a second passes
// without one.
class JoinModeration {
public:
    struct Lists {
        const NameList& bannedNames;
        const TempBanList& tempBans;
        const SubstringList& tagBans;
        const NameList& safelist;
    };
    JoinModeration(Lists lists, const BNCS& client, Roster& roster, OutputQueue& queue, ModerationState& state,
                   QTimer& massJoinTimer);

    // product: as the roster takes it (the statstring's first four bytes).
    // True when the user was let in.
    bool OnUserJoin(const ModerationSwitches& on, const QByteArray& name, qint32 ping, qint32 flags,
                    const QByteArray& product);
    // The mass-join window closed: three or more counted joins ban everyone counted.
    void OnMassJoinTick();

    // A line for the slot's log: every automatic ban, and the window's names reaching their cap.
    std::function<void(LogRgb colour, const QString& text)> log;

private:
    // Queues the ban and says in the log which rule banned whom; false, as the user is not let in.
    bool Ban(const QByteArray& name, const char* reason, const QString& rule);
    bool LetIn(const ModerationSwitches& on, const QByteArray& name, qint32 ping, qint32 flags,
               const QByteArray& product, qint64 now);

    Lists m_lists;
    const BNCS& m_client;
    Roster& m_roster;
    OutputQueue& m_queue;
    ModerationState& m_state;
    QTimer& m_massJoinTimer;
};
