#include "bot/JoinModeration.h"

#include "bot/BotHost.h"
#include "bot/BotSlot.h"

namespace {

// The service's flag for a user whom the receiving account has squelched.
constexpr qint32 SquelchedFlag = 0x20;
// LoadDetect is a 16-bit count; joins beyond it in one window are not counted.
constexpr qint16 MaxCountedJoins = 32767;
// Nor beyond this many bytes of names: a name can be as long as a server's message, and every
// collected name becomes a queued line.
constexpr qsizetype MaxCollectedBytes = OutputQueue::MaxBytes;
constexpr char LineEnd[] = "\r\n";

} // namespace

void OnUserJoin(BotHost& host, BotSlot& slot, const QByteArray& name, qint32 ping, qint32 flags) {
    const int n = slot.Index;
    BNCS& client = slot.bncs;
    const ModerationSwitches on = host.Switches(n);
    auto ban = [&](const char* reason) { host.QueueLine(n, "/ban " + name + reason); };

    // The safelist's users pass every rule, and a mass join neither counts nor bans them.
    if (slot.lSafe.Contains(name)) {
        slot.lvChannel.Add(name, ping);
        client.LastJoined = name;
        return;
    }
    if (on.loadBan && client.LoadDetect < MaxCountedJoins) {
        if (client.AllJoined.size() + name.size() + 2 <= MaxCollectedBytes) {
            ++client.LoadDetect;
            client.AllJoined += name;
            client.AllJoined += LineEnd;
        } else if (!slot.massJoinFull) {
            slot.massJoinFull = true;
            host.WriteLog(n, {{LogColour::Red,
                               QStringLiteral("(%1) The mass-join list is full at %2 MiB; further joiners are not counted.")
                                   .arg(n)
                                   .arg(MaxCollectedBytes / (1024 * 1024))}});
        }
        if (!slot.tmrLoad.isActive())
            slot.tmrLoad.start();
    }
    if (slot.lBanned.Contains(name))
        return ban(" Auto Banned");
    if (on.hashBan && name.contains('#'))
        return ban(" Hash Ban");
    // The squelched bit, whatever else the server sets: a squelched user's first join after the
    // bot logs on also carries the no-UDP flag.
    if (flags & SquelchedFlag)
        return ban(" IP Banned");
    // A limit that is not a whole number bans nobody.
    if (on.pingBan && on.pingLimit && ping >= *on.pingLimit)
        return ban(" Ping Ban");
    if (slot.lTB.FoundIn(name))
        return ban(" Tagban");
    slot.lvChannel.Add(name, ping);
    client.LastJoined = name;
}

void OnLoadTick(BotHost& host, BotSlot& slot) {
    BNCS& client = slot.bncs;
    if (client.LoadDetect >= 3) {
        const QByteArray joined = client.AllJoined;
        qsizetype start = 0;
        while (start < joined.size()) {
            qsizetype end = joined.indexOf(LineEnd, start);
            if (end < 0)
                end = joined.size();
            if (end > start) {
                QByteArray line;
                line.reserve(sizeof("/ban ") + end - start + sizeof(" Massload Ban"));
                line.append("/ban ").append(joined.constData() + start, end - start).append(" Massload Ban");
                host.QueueLine(slot.Index, line);
            }
            start = end + qsizetype(sizeof(LineEnd) - 1);
        }
    }
    client.LoadDetect = 0;
    client.AllJoined.clear();
    slot.massJoinFull = false;
    slot.tmrLoad.stop();
}
