#include "bot/JoinModeration.h"

#include "bot/BotHost.h"
#include "bot/BotSlot.h"

namespace {

// The service's flag for a user whom the receiving account has squelched.
constexpr qint32 SquelchedFlag = 0x20;
// LoadDetect is a 16-bit count; joins beyond it in one window are not counted.
constexpr qint16 MaxCountedJoins = 32767;
constexpr char LineEnd[] = "\r\n";

} // namespace

void OnUserJoin(BotHost& host, BotSlot& slot, const QByteArray& name, qint32 ping, qint32 flags) {
    const int n = slot.Index;
    BNCS& client = slot.bncs;
    const ModerationSwitches on = host.Switches(n);
    auto ban = [&](const char* reason) { host.QueueLine(n, "/ban " + name + reason); };

    if (on.loadBan && client.LoadDetect < MaxCountedJoins) {
        ++client.LoadDetect;
        client.AllJoined += name;
        client.AllJoined += LineEnd;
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
    slot.tmrLoad.stop();
}
