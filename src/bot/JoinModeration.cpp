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
    // Read once for the join: one look at the file, however many rules need it.
    const IniValues settings = host.Settings(n);
    auto setting = [&](const char* key) { return IniValue(settings, "Settings", key); };
    auto on = [&](const char* key) { return setting(key) == "True"; };
    auto ban = [&](const char* reason) { host.QueueLine(n, "/ban " + name + reason); };

    if (on("Load Ban") && client.LoadDetect < MaxCountedJoins) {
        ++client.LoadDetect;
        client.AllJoined += name + LineEnd;
        if (!slot.tmrLoad.isActive())
            slot.tmrLoad.start();
    }
    if (slot.lBanned.Contains(name))
        return ban(" Auto Banned");
    if (on("Hash Ban") && name.contains('#'))
        return ban(" Hash Ban");
    // The squelched bit, whatever else the server sets: a squelched user's first join after the
    // bot logs on also carries the no-UDP flag.
    if (flags & SquelchedFlag)
        return ban(" IP Banned");
    if (on("Ping Ban")) {
        // A limit that is not a whole number bans nobody.
        bool ok = false;
        const qint64 limit = setting("Ping Limit").toLongLong(&ok);
        if (ok && ping >= limit)
            return ban(" Ping Ban");
    }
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
            if (end > start)
                host.QueueLine(slot.Index, "/ban " + joined.mid(start, end - start) + " Massload Ban");
            start = end + qsizetype(sizeof(LineEnd) - 1);
        }
    }
    client.LoadDetect = 0;
    client.AllJoined.clear();
    slot.tmrLoad.stop();
}
