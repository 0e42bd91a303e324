// The activity log under a long session: the cost of appending one line, and the memory each line
// takes, as millions of lines go through a log that keeps the newest 100,000. Baseline: appending
// the same text to a plain list of strings, one new string per line. Also the find bar's search of
// a full log for a text it does not hold, next to the same search of a plain list of its lines.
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

// A full log, every line in a second of its own so that no two share a formatted time stamp.
void FillLog(ActivityLog& log) {
    for (qsizetype i = 0; i < log.MaxLines(); ++i)
        log.Append(Line, QTime::fromMSecsSinceStartOfDay(int(i % 86400) * 1000));
}

void BM_SearchPlainList(benchmark::State& state) {
    ActivityLog log;
    FillLog(log);
    QStringList lines;
    for (int row = 0; row < log.rowCount(); ++row)
        lines.append(log.data(log.index(row)).toString());
    const QString absent = QStringLiteral("no such text");
    for (auto _ : state) {
        bool found = false;
        for (const QString& line : lines)
            found |= line.contains(absent, Qt::CaseInsensitive);
        benchmark::DoNotOptimize(found);
    }
    state.counters["lines"] = double(lines.size());
}

// Arg 0: a text that cannot start in a time stamp; 1: one that could, so every stamp is formatted.
void BM_FindInLog(benchmark::State& state) {
    ActivityLog log;
    FillLog(log);
    const QString absent = state.range(0) ? QStringLiteral("99:99") : QStringLiteral("no such text");
    for (auto _ : state)
        benchmark::DoNotOptimize(log.FindRow(absent, 0));
    state.counters["lines"] = double(log.LineCount());
}

} // namespace

BENCHMARK(BM_PlainStringList);
BENCHMARK(BM_SearchPlainList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindInLog)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendToLog)->Arg(0)->Arg(100000)->Arg(1000000)->Arg(3000000);

BENCH_MAIN_WITH_BASELINE("BM_PlainStringList")
