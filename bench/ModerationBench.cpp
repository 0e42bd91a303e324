// Deciding a join and a line of talk as the lists grow: every rule switched on, and nothing
// matching, so that every rule runs. The lists hold 10, 1,000 and 100,000 entries each; the
// decision should cost the same whatever their size. Baseline: the 10-entry lists. Also a raid's
// ban lines in the output queue: the time to queue one and the memory each takes, in a queue of
// 1,000 and of 100,000 lines (baseline: 1,000).
#include "BenchRatio.h"

#include "bot/BotHost.h"
#include "bot/BotSlot.h"
#include "bot/moderation/JoinModeration.h"
#include "bot/moderation/OutputQueue.h"
#include "bot/ProfileLoader.h"
#include "bot/moderation/TalkModeration.h"
#include "client/BNCS.h"
#include "profiles/IniFile.h"
#include "profiles/SettingsCache.h"
#include "profiles/ProfileName.h"
#include "profiles/ProfileStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <QTimer>

#include <malloc.h>

namespace {

// A loaded profile whose lists, its temporary bans among them, hold `entries` entries each.
struct Bot {
    explicit Bot(int64_t entries) : host(dir.path()) {
        QString error;
        CreateProfile(dir.path(), QStringLiteral("bench"), &error);
        const QString settings = SettingsFile(dir.path(), QStringLiteral("bench"));
        for (const auto& [key, value] : {std::pair<const char*, const char*>{"Load Ban", "True"},
                                         {"Hash Ban", "True"}, {"Ping Ban", "True"}, {"Ping Limit", "100000"},
                                         {"Flood Ban", "True"}})
            WriteIniValue("Settings", key, value, settings);
        LoadNewProfile(host, QStringLiteral("bench"));
        slot = host.Slot(1);
        TextList names, tags, phrases, users, tempBans;
        const QByteArray end = QDateTime::currentDateTimeUtc().addDays(30).toString(Qt::ISODate).toLatin1();
        for (int64_t i = 0; i < entries; ++i) {
            const QByteArray n = QByteArray::number(i * 7919 % 1000003);
            names.append("banned" + n);
            tempBans.append("tempbanned" + n + ' ' + end + " Owner for a while");
            tags.append("[t" + n + "]");
            phrases.append("buy cheap gold " + n);
            users.append("user" + n + " 20");
        }
        slot->bannedNames.Assign(names);
        slot->lockedNames.Assign(names);
        slot->tagBans.Assign(tags);
        slot->phraseBans.Assign(phrases);
        slot->userDatabase.Assign(users);
        slot->tempBans.Assign(tempBans, QDateTime::currentDateTimeUtc());
        // The indexes are built at the first question after a change: not part of a decision.
        slot->bannedNames.Contains("x");
        slot->lockedNames.Contains("x");
        slot->tagBans.FoundIn("x");
        slot->phraseBans.FoundIn("x");
        slot->userDatabase.CountOf("x");
    }

    QTemporaryDir dir;
    BotHost host;
    BotSlot* slot;
};

void BM_DecideJoin(benchmark::State& state) {
    Bot bot(state.range(0));
    const QByteArray names[] = {"Visitor", "Wanderer_42", "xX_n00b_Xx", "[clan]member", "SomeoneElse"};
    size_t i = 0;
    for (auto _ : state) {
        const QByteArray& name = names[i++ % std::size(names)];
        bot.slot->joinModeration.OnUserJoin(bot.host.Switches(1), name, 120, 0x10, "RATS");
        bot.slot->roster.Leave(name);
        bot.slot->talkModeration.OnLeave(name, [&bot] { return bot.host.Switches(1).floodBan; });
    }
    if (!bot.slot->outputQueue.isEmpty())
        state.SkipWithError("a rule matched");
}

void BM_DecideTalk(benchmark::State& state) {
    Bot bot(state.range(0));
    const QByteArray line = "hello everyone, does anyone know when the next tournament in this channel starts?";
    for (auto _ : state)
        bot.slot->talkModeration.OnTalk("Visitor", line);
    if (!bot.slot->outputQueue.isEmpty())
        state.SkipWithError("a rule matched");
}

// Many bots in one process: each read from a bot's connection looks at its profile's settings
// once. The cost of a look must not depend on how many profiles the process runs.
void BM_SettingsLookAcrossBots(benchmark::State& state) {
    QTemporaryDir dir;
    std::vector<QString> files;
    for (int64_t i = 0; i < state.range(0); ++i) {
        const QString name = QStringLiteral("bot%1").arg(i);
        QString error;
        CreateProfile(dir.path(), name, &error);
        files.push_back(SettingsFile(dir.path(), name));
        WriteIniValue("Settings", "Load Ban", "True", files.back());
    }
    SettingsCache cache;
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(cache.Values(files[i++ % files.size()]).version);
}

size_t HeapInUse() {
    const struct mallinfo2 heap = mallinfo2();
    return heap.uordblks + heap.hblkhd;
}

// A raid while the bot may not ban: a line for every joiner, kept until it can be sent. The
// queue is emptied whenever it holds the argument's number of lines.
void BM_QueueRaidBan(benchmark::State& state) {
    QTimer timer;
    BNCS client; // not connected: nothing is sent
    OutputQueue queue(timer, client);
    const qsizetype lines = qsizetype(state.range(0));
    std::vector<QByteArray> names;
    for (qsizetype i = 0; i < lines; ++i)
        names.push_back("flooder" + QByteArray::number(100000 + i));
    const size_t before = HeapInUse();
    for (const QByteArray& name : names)
        queue.QueueLine({"/ban ", name, " Massload Ban"});
    state.counters["heap bytes/line"] = double(HeapInUse() - before) / double(lines);
    state.counters["text bytes/line"] = double(queue.bytes()) / double(lines);
    queue.Clear();
    size_t i = 0;
    for (auto _ : state) {
        if (queue.size() == lines) {
            state.PauseTiming();
            queue.Clear();
            state.ResumeTiming();
        }
        queue.QueueLine({"/ban ", names[i++ % names.size()], " Massload Ban"});
    }
}

} // namespace

BENCHMARK(BM_QueueRaidBan)->Arg(1000)->Arg(100000);
BENCHMARK(BM_SettingsLookAcrossBots)->Arg(1)->Arg(64)->Arg(65)->Arg(500);
BENCHMARK(BM_DecideJoin)->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(BM_DecideTalk)->Arg(10)->Arg(1000)->Arg(100000);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return RunWithRatios(argc, argv, RatioReporter::EachToItsFirst);
}
