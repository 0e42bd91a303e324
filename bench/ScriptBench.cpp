// What a script costs a bot. A talk event told to a script: without a talk handler (the baseline),
// with a handler that looks the speaker up in a table of 1,000 names, and with the "seen" example's
// handler, which also writes the time. And the memory of many bots' scripts: 1,000 states each
// running the "seen" example, per bot, from the process's resident memory.
#include "BenchRatio.h"

#include "bot/BotHost.h"
#include "bot/ProfileLoader.h"
#include "commands/AddedCommands.h"
#include "profiles/ProfileName.h"
#include "profiles/ProfileStore.h"
#include "scripting/Script.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <unistd.h>

namespace {

const QByteArray Lookup = R"(
local users = {}
for i = 1, 1000 do users["user" .. i] = i end
bot.on("join", function(e) end)
bot.on("talk", function(e) local level = users[e.name] end)
)";

QString WriteScript(const QString& folder, const QString& name, const QByteArray& source) {
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(source) != source.size())
        qFatal("The script could not be written.");
    return path;
}

QByteArray Example(const char* name) {
    QFile file(QStringLiteral(HALCYON_EXAMPLE_SCRIPTS "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("The example is missing.");
    return file.readAll();
}

struct Bot {
    Bot() : host(dir.path()) {
        QString error;
        CreateProfile(dir.path(), QStringLiteral("alpha"), &error);
        if (LoadNewProfile(host, QStringLiteral("alpha")) != 1)
            qFatal("The profile did not load.");
    }
    QTemporaryDir dir;
    BotHost host;
    AddedCommands commands;
};

// Arg 0: no talk handler; 1: a lookup in a table; 2: the "seen" example.
void BM_TalkEvent(benchmark::State& state) {
    Bot bot;
    const QByteArray source = state.range(0) == 0 ? QByteArray("bot.on('join', function(e) end)")
                              : state.range(0) == 1 ? Lookup
                                                    : Example("seen.lua");
    Script script(ScriptPlace{bot.host, 1, bot.commands}, WriteScript(bot.dir.path(), QStringLiteral("bench.lua"), source));
    script.Start();
    if (script.CurrentState() != Script::State::Running)
        qFatal("The script did not start.");
    const QByteArray names[] = {"user17", "user500", "stranger", "user999"};
    ScriptEventFields fields;
    fields.text = "hello there, how is everyone";
    fields.product = "RATS";
    int i = 0;
    for (auto _ : state) {
        fields.name = names[i++ & 3];
        script.Tell(ScriptEvent::Talk, fields);
    }
    state.SetItemsProcessed(state.iterations());
}

long ResidentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * sysconf(_SC_PAGESIZE) : 0;
}

// 1,000 bots' "seen" scripts: the memory each adds.
void BM_ThousandBotsWithSeen(benchmark::State& state) {
    Bot bot;
    const QString path = WriteScript(bot.dir.path(), QStringLiteral("seen.lua"), Example("seen.lua"));
    for (auto _ : state) {
        std::vector<std::unique_ptr<Script>> scripts;
        const long before = ResidentBytes();
        std::size_t heap = 0;
        for (int slot = 1; slot <= 1000; ++slot) {
            // Each bot is a slot of its own for the commands its script adds.
            scripts.push_back(std::make_unique<Script>(ScriptPlace{bot.host, slot, bot.commands}, path));
            scripts.back()->Start();
            heap += scripts.back()->MemoryUsed();
        }
        const long after = ResidentBytes();
        state.counters["kb_per_bot"] = double(after - before) / 1000 / 1024;
        state.counters["lua_heap_kb_per_bot"] = double(heap) / 1000 / 1024;
        state.PauseTiming();
        scripts.clear();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_TalkEvent)->DenseRange(0, 2)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_ThousandBotsWithSeen)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return RunWithRatios(argc, argv, RatioReporter::EachToItsFirst);
}
