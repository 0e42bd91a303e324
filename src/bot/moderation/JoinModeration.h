#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class NameList;
class OutputQueue;
class QTimer;
class Roster;
class SubstringList;
struct ModerationState;
struct ModerationSwitches;

// The join rules of one slot. A user who joins is counted for the mass-join check, then the first
// rule that matches bans the user, or the user is let in (the roster, the last joined).
class JoinModeration {
public:
    struct Lists {
        const NameList& bannedNames;
        const SubstringList& tagBans;
        const NameList& safelist;
    };
    JoinModeration(Lists lists, Roster& roster, OutputQueue& queue, ModerationState& state, QTimer& massJoinTimer);

    // product: as the roster takes it (the statstring's first four bytes).
    void OnUserJoin(const ModerationSwitches& on, const QByteArray& name, qint32 ping, qint32 flags,
                    const QByteArray& product);
    // The mass-join window closed: three or more counted joins ban everyone counted.
    void OnMassJoinTick();

    // A line for the slot's log, in red: the window's names reached their cap.
    std::function<void(const QString&)> warn;

private:
    void Ban(const QByteArray& name, const char* reason);

    Lists m_lists;
    Roster& m_roster;
    OutputQueue& m_queue;
    ModerationState& m_state;
    QTimer& m_massJoinTimer;
};
