#include "bot/moderation/JoinModeration.h"

#include "bot/channel/Roster.h"
#include "bot/lists/ModerationLists.h"
#include "bot/moderation/ModerationState.h"
#include "bot/moderation/ModerationSwitches.h"
#include "bot/moderation/OutputQueue.h"

#include <QTimer>

namespace {

// The service's flag for a user whom the receiving account has squelched.
constexpr qint32 SquelchedFlag = 0x20;
// The count is 16 bits; joins beyond it in one window are not counted.
constexpr qint16 MaxCountedJoins = 32767;
// Nor beyond this many bytes of names: a name can be as long as a server's message, and every
// collected name becomes a queued line.
constexpr qsizetype MaxCollectedBytes = OutputQueue::MaxBytes;
constexpr char LineEnd[] = "\r\n";

} // namespace

JoinModeration::JoinModeration(Lists lists, Roster& roster, OutputQueue& queue, ModerationState& state,
                               QTimer& massJoinTimer)
    : m_lists(lists), m_roster(roster), m_queue(queue), m_state(state), m_massJoinTimer(massJoinTimer) {}

void JoinModeration::Ban(const QByteArray& name, const char* reason) {
    m_queue.QueueLine("/ban " + name + reason);
}

void JoinModeration::OnUserJoin(const ModerationSwitches& on, const QByteArray& name, qint32 ping, qint32 flags,
                                const QByteArray& product) {
    // The safelist's users pass every rule, and a mass join neither counts nor bans them.
    if (m_lists.safelist.Contains(name)) {
        m_roster.Add(name, ping, flags, product);
        m_state.lastJoined = name;
        return;
    }
    if (on.loadBan && m_state.massJoinCount < MaxCountedJoins) {
        if (m_state.massJoinNames.size() + name.size() + 2 <= MaxCollectedBytes) {
            ++m_state.massJoinCount;
            m_state.massJoinNames += name;
            m_state.massJoinNames += LineEnd;
        } else if (!m_state.massJoinFull) {
            m_state.massJoinFull = true;
            if (warn)
                warn(QStringLiteral("The mass-join list is full at %1 MiB; further joiners are not counted.")
                         .arg(MaxCollectedBytes / (1024 * 1024)));
        }
        if (!m_massJoinTimer.isActive())
            m_massJoinTimer.start();
    }
    if (m_lists.bannedNames.Contains(name))
        return Ban(name, " Auto Banned");
    if (on.hashBan && name.contains('#'))
        return Ban(name, " Hash Ban");
    // The squelched bit, whatever else the server sets: a squelched user's first join after the
    // bot logs on also carries the no-UDP flag.
    if (flags & SquelchedFlag)
        return Ban(name, " IP Banned");
    // A limit that is not a whole number bans nobody.
    if (on.pingBan && on.pingLimit && ping >= *on.pingLimit)
        return Ban(name, " Ping Ban");
    if (m_lists.tagBans.FoundIn(name))
        return Ban(name, " Tagban");
    m_roster.Add(name, ping, flags, product);
    m_state.lastJoined = name;
}

void JoinModeration::OnMassJoinTick() {
    if (m_state.massJoinCount >= 3) {
        const QByteArray joined = m_state.massJoinNames;
        qsizetype start = 0;
        while (start < joined.size()) {
            qsizetype end = joined.indexOf(LineEnd, start);
            if (end < 0)
                end = joined.size();
            if (end > start) {
                QByteArray line;
                line.reserve(sizeof("/ban ") + end - start + sizeof(" Massload Ban"));
                line.append("/ban ").append(joined.constData() + start, end - start).append(" Massload Ban");
                m_queue.QueueLine(line);
            }
            start = end + qsizetype(sizeof(LineEnd) - 1);
        }
    }
    m_state.massJoinCount = 0;
    m_state.massJoinNames.clear();
    m_state.massJoinFull = false;
    m_massJoinTimer.stop();
}
