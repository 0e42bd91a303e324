// The activity log under a long session: the cost of appending one line, and the memory each line
// takes, as millions of lines go through a log that keeps the newest 100,000. Baseline: appending
// the same text to a plain list of strings, one new string per line. Also the find bar's search of
// a full log for a text it does not hold; baseline: the same search over a plain list of its lines.
#include "BenchRatio.h"

#include "bot/log/ActivityLog.h"

#include <QStringList>

#include <malloc.h>

namespace {

const QList<LogPiece> Line = {{LogColour::Cyan, QStringLiteral("(1) You: ")},
                              {LogColour::White, QStringLiteral("a line of chat about as long as most are")}};
const QTime Now(21, 5, 3);

size_t HeapInUse() { return mallinfo2().uordblks; }

// Arg -1: the plain list; else the log, already holding that many lines.
void BM_Append(benchmark::State& state) {
    if (state.range(0) < 0) {
        QStringList lines;
        const QString stamp = ActivityLog::TimeStamp(Now);
        for (auto _ : state)
            lines.append(stamp + Line[0].text + Line[1].text);
        benchmark::DoNotOptimize(lines.size());
        return;
    }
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

// Arg 0: the plain list of the log's lines; 1: the log, for a text that cannot start in a time
// stamp; 2: the log, for one that could, so that every stamp is formatted. The log is full, every
// line in a second of its own so that no two share a stamp.
void BM_Search(benchmark::State& state) {
    ActivityLog log;
    for (qsizetype i = 0; i < log.MaxLines(); ++i)
        log.Append(Line, QTime::fromMSecsSinceStartOfDay(int(i % 86400) * 1000));
    const QString absent = state.range(0) == 2 ? QStringLiteral("99:99") : QStringLiteral("no such text");
    if (state.range(0) == 0) {
        QStringList lines;
        for (int row = 0; row < log.rowCount(); ++row)
            lines.append(log.data(log.index(row)).toString());
        for (auto _ : state) {
            bool found = false;
            for (const QString& line : lines)
                found |= line.contains(absent, Qt::CaseInsensitive);
            benchmark::DoNotOptimize(found);
        }
    } else {
        for (auto _ : state)
            benchmark::DoNotOptimize(log.FindRow(absent, 0));
    }
    state.counters["lines"] = double(log.LineCount());
}

} // namespace

BENCHMARK(BM_Append)->Arg(-1)->Arg(0)->Arg(100000)->Arg(1000000)->Arg(3000000);
BENCHMARK(BM_Search)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

BENCH_MAIN_WITH_BASELINE(RatioReporter::EachToItsFirst)
