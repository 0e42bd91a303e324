// The channel roster under joins and leaves: one user joins and leaves again, and a leave arrives
// for a name nobody has, with the roster already holding 10 and 10,000 users. The lookups go
// through the index of names, so the cost should not grow with the channel. Baseline: the 10-row
// roster.
#include "BenchRatio.h"

#include "bot/channel/Roster.h"

namespace {

void Fill(Roster& roster, int64_t rows) {
    for (int64_t i = 0; i < rows; ++i)
        roster.Add("user" + QByteArray::number(i), 40);
}

// A join and the matching leave, as one channel event pair; the user is the newest row.
void BM_JoinAndLeave(benchmark::State& state) {
    Roster roster;
    Fill(roster, state.range(0));
    const QByteArray name = "Visitor";
    for (auto _ : state) {
        roster.Add(name, 90);
        roster.Leave("VISITOR");
    }
    state.counters["rows"] = double(roster.rowCount());
}

// A user from the middle of the channel leaves and comes back at the end.
void BM_LeaveFromTheMiddleAndRejoin(benchmark::State& state) {
    Roster roster;
    Fill(roster, state.range(0));
    int64_t next = 0;
    for (auto _ : state) {
        const QByteArray name = "user" + QByteArray::number(next++ % state.range(0));
        roster.Leave(name);
        roster.Add(name, 40);
    }
}

// What a hostile server sends to stall a client that scans: leaves for a name that has no row.
void BM_LeaveOfAnAbsentName(benchmark::State& state) {
    Roster roster;
    Fill(roster, state.range(0));
    for (auto _ : state)
        roster.Leave("nobody-here");
}

} // namespace

BENCHMARK(BM_JoinAndLeave)->Arg(10)->Arg(10000);
BENCHMARK(BM_LeaveFromTheMiddleAndRejoin)->Arg(10)->Arg(10000);
BENCHMARK(BM_LeaveOfAnAbsentName)->Arg(10)->Arg(10000);

BENCH_MAIN_WITH_BASELINE("BM_JoinAndLeave/10")
