// The activity log under a long session: the cost of appending one line, and the memory each line
// takes, as the log grows to a million lines and beyond. Baseline: appending the same text to a
// plain list of strings, one new string per line.
#include "BenchRatio.h"

#include "bot/ActivityLog.h"

#include <QStringList>

#include <malloc.h>

namespace {

const QList<LogPiece> Line = {{LogColour::Cyan, QStringLiteral("(1) You: ")},
                              {LogColour::White, QStringLiteral("a line of chat about as long as most are")}};
const QTime Now(21, 5, 3);

size_t HeapInUse() { return mallinfo2().uordblks; }

void BM_PlainStringList(benchmark::State& state) {
    QStringList lines;
    const QString stamp = ActivityLog::TimeStamp(Now);
    for (auto _ : state)
        lines.append(stamp + Line[0].text + Line[1].text);
    benchmark::DoNotOptimize(lines.size());
}

// Appends with the log already holding state.range(0) lines.
void BM_AppendToLog(benchmark::State& state) {
    ActivityLog log;
    const size_t before = HeapInUse();
    for (int64_t i = 0; i < state.range(0); ++i)
        log.Append(Line, Now);
    const size_t after = HeapInUse();
    for (auto _ : state)
        log.Append(Line, Now);
    if (state.range(0) > 0)
        state.counters["bytes/line"] = double(after - before) / double(state.range(0));
    state.counters["lines"] = double(log.LineCount());
}

} // namespace

BENCHMARK(BM_PlainStringList);
BENCHMARK(BM_AppendToLog)->Arg(0)->Arg(100000)->Arg(1000000)->Arg(3000000);

BENCH_MAIN_WITH_BASELINE("BM_PlainStringList")
