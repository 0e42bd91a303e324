#include "bot/moderation/JoinModeration.h"

#include "bot/channel/Roster.h"
#include "bot/lists/ModerationLists.h"
#include "bot/lists/TempBanList.h"
#include "bot/moderation/ModerationState.h"
#include "bot/moderation/ModerationSwitches.h"
#include "bot/moderation/OutputQueue.h"
#include "bot/text/TextCodec.h"
#include "client/BNCS.h"

#include <QStringList>
#include <QTimer>

#include <utility>

namespace {

// The service's flag for a user whom the receiving account has squelched.
constexpr qint32 SquelchedFlag = 0x20;
// The count is 16 bits; joins beyond it in one window are not counted.
constexpr qint16 MaxCountedJoins = 32767;
// Nor beyond this many bytes of names: a name can be as long as a server's message, and every
// collected name becomes a queued line.
constexpr qsizetype MaxCollectedBytes = OutputQueue::MaxBytes;
constexpr char LineEnd[] = "\r\n";
// A join this soon after the one before carries a banned mass join on.
constexpr qint64 RaidGapMs = 1000;
// At most one greeting in this long.
constexpr qint64 GreetingGapMs = 5000;
// A mass join's line names this many of the banned users.
constexpr int MassJoinNamesTold = 10;

} // namespace

JoinModeration::JoinModeration(Lists lists, const BNCS& client, Roster& roster, OutputQueue& queue,
                               ModerationState& state, QTimer& massJoinTimer)
    : m_lists(lists), m_client(client), m_roster(roster), m_queue(queue), m_state(state),
      m_massJoinTimer(massJoinTimer) {}

bool JoinModeration::Ban(const QByteArray& name, const char* reason, const QString& rule) {
    // A user whose ban already waits is neither queued nor told again.
    if (!m_queue.QueueBan(name, reason))
        return false;
    if (log)
        log(LogColour::Orange, rule + QStringLiteral(": banning %1 (queued).").arg(DecodeBytes(name)));
    return false;
}

bool JoinModeration::LetIn(const ModerationSwitches& on, const QByteArray& name, qint32 ping, qint32 flags,
                           const QByteArray& product, qint64 now) {
    m_roster.Add(name, ping, flags, product);
    m_state.lastJoined = name;
    // Not during a mass join, and not more often than the pace allows.
    if (on.greeting.isEmpty() || m_state.massJoinCount > 1 || m_state.raidGoesOn ||
        !m_state.heldGreeting.isEmpty() ||
        (m_state.lastGreetingAt >= 0 && now - m_state.lastGreetingAt < GreetingGapMs))
        return true;
    QByteArray line = on.greeting;
    line.replace("%channel%", m_client.CurrentChannel).replace("%user%", name);
    // A name from the server must not turn the greeting into a command for the server.
    if (line.startsWith('/') && !on.greeting.startsWith('/'))
        return true;
    // The first of a raid must not be welcomed: while a counting window is open, the greeting
    // waits for it to close without a mass join.
    if (m_massJoinTimer.isActive()) {
        m_state.heldGreeting = line;
        return true;
    }
    m_state.lastGreetingAt = now;
    m_queue.QueueLine(line);
    return true;
}

bool JoinModeration::OnUserJoin(const ModerationSwitches& on, const QByteArray& name, qint32 ping, qint32 flags,
                                const QByteArray& product) {
    const qint64 now = m_state.clock.elapsed();
    const bool soonAfterTheLast = m_state.lastJoinAt >= 0 && now - m_state.lastJoinAt < RaidGapMs;
    m_state.lastJoinAt = now;
    if (!soonAfterTheLast)
        m_state.raidGoesOn = false;
    // The safelist's users pass every rule, and a mass join neither counts nor bans them.
    if (m_lists.safelist.Contains(name))
        return LetIn(on, name, ping, flags, product, now);
    if (on.loadBan && m_state.raidGoesOn) {
        // Told once a second, not once a joiner: a raid is a thousand joins a second.
        if (m_queue.QueueBan(name, " Massload Ban"))
            ++m_state.raidBansUntold;
        if (!m_massJoinTimer.isActive())
            m_massJoinTimer.start();
        return false;
    }
    if (on.loadBan && m_state.massJoinCount < MaxCountedJoins) {
        if (m_state.massJoinNames.size() + name.size() + 2 <= MaxCollectedBytes) {
            ++m_state.massJoinCount;
            m_state.massJoinNames += name;
            m_state.massJoinNames += LineEnd;
        } else if (!m_state.massJoinFull) {
            m_state.massJoinFull = true;
            if (log)
                log(LogColour::Red, QStringLiteral("The mass-join list is full at %1 MiB; further joiners are not counted.")
                                        .arg(MaxCollectedBytes / (1024 * 1024)));
        }
        if (!m_massJoinTimer.isActive())
            m_massJoinTimer.start();
    }
    if (m_lists.bannedNames.Contains(name))
        return Ban(name, " Auto Banned", QStringLiteral("Permanent list"));
    if (const TempBan* ban = m_lists.tempBans.Find(name)) {
        const qint64 left = QDateTime::currentDateTimeUtc().secsTo(ban->end);
        // One that has ended is let in; its end is the timer's to handle.
        if (left > 0) {
            const QByteArray reason = (ban->reason.isEmpty() ? QByteArray("Temporary ban") : ban->reason) + " (" +
                                      DurationText(left).toLatin1() + " left)";
            return Ban(name, (' ' + reason).constData(), QStringLiteral("Temporary ban"));
        }
    }
    if (on.hashBan && name.contains('#'))
        return Ban(name, " Hash Ban", QStringLiteral("Hash ban"));
    // The squelched bit, whatever else the server sets: a squelched user's first join after the
    // bot logs on also carries the no-UDP flag.
    if (flags & SquelchedFlag)
        return Ban(name, " IP Banned", QStringLiteral("IP ban (squelched by the bot)"));
    // A limit that is not a whole number bans nobody.
    if (on.pingBan && on.pingLimit && ping >= *on.pingLimit)
        return Ban(name, " Ping Ban", QStringLiteral("Ping ban (%1 ms)").arg(ping));
    if (const QByteArray* tag = m_lists.tagBans.Find(name))
        return Ban(name, " Tagban", QStringLiteral("Tag \"%1\"").arg(DecodeBytes(*tag)));
    return LetIn(on, name, ping, flags, product, now);
}

void JoinModeration::OnMassJoinTick() {
    if (m_state.raidBansUntold > 0 && log)
        log(LogColour::Orange, QStringLiteral("Mass join goes on: banning %1 more users (queued).").arg(m_state.raidBansUntold));
    m_state.raidBansUntold = 0;
    const QByteArray greeting = std::exchange(m_state.heldGreeting, {});
    if (m_state.massJoinCount >= 3) {
        m_state.raidGoesOn = true;
        const QByteArray joined = m_state.massJoinNames;
        QStringList named;
        int banned = 0;
        qsizetype start = 0;
        while (start < joined.size()) {
            qsizetype end = joined.indexOf(LineEnd, start);
            if (end < 0)
                end = joined.size();
            const QByteArrayView name = QByteArrayView(joined).sliced(start, end - start);
            if (!name.isEmpty() && m_queue.QueueBan(name, " Massload Ban") && ++banned <= MassJoinNamesTold)
                named << DecodeBytes(name.toByteArray());
            start = end + qsizetype(sizeof(LineEnd) - 1);
        }
        if (log && banned > 0)
            log(LogColour::Orange,
                QStringLiteral("Mass join: banning %1 users (queued): %2%3.")
                    .arg(banned)
                    .arg(named.join(QStringLiteral(", ")))
                    .arg(banned > MassJoinNamesTold
                             ? QStringLiteral(" and %1 more").arg(banned - MassJoinNamesTold)
                             : QString()));
    } else if (!greeting.isEmpty()) {
        m_state.lastGreetingAt = m_state.clock.elapsed();
        m_queue.QueueLine(greeting);
    }
    m_state.massJoinCount = 0;
    m_state.massJoinNames.clear();
    m_state.massJoinFull = false;
    m_massJoinTimer.stop();
}
