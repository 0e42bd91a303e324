// Lists shared through PostgreSQL, against a server of the bench's own (Debian's postgresql):
// - a ban given to one bot, until the last of two other processes on the set has it: milliseconds
//   from the command to the later follower's report, median of 20;
// - a set of 100,000 banned names read from the database, against the same names read from a list
//   file (ratio of the same run).
// Decisions use the same in-memory lists and indexes as profiles on files: moderation_bench holds.
#include "BenchRatio.h"

#include "support/ProgramOnSet.h"

#include "bot/BotSlot.h"
#include "sharing/ListSetDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <iostream>

namespace {

// Reads CLOCK_MONOTONIC, which counts on one clock for the whole machine, so a time taken here and
// one printed by a follower process can be subtracted directly.
qint64 MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// A follower: prints "ready", then "<name> <monotonic ns>" for every banned name that arrives.
int Follow(const QString& folder) {
    ProgramOnSet program(nullptr, {}, folder, false);
    // Only changes to the Banned list are reported, and only the list's last entry is printed. The
    // leader's loop skips any line whose name is not the ban it is waiting for.
    QObject::connect(&program.shared, &SharedLists::ListChanged, [&](int slot, const QByteArray& list) {
        if (list != "Banned")
            return;
        const TextList& names = program.host.Slot(slot)->bannedNames.Entries();
        if (!names.isEmpty())
            std::cout << names.last().constData() << ' ' << MonotonicNs() << std::endl;
    });
    // Polls every 10 ms until the set is reachable, then prints "ready" once and stops. The leader
    // waits for that line before it sends any ban.
    QTimer ready;
    ready.setInterval(10);
    QObject::connect(&ready, &QTimer::timeout, [&] {
        if (program.shared.Reachable(program.slot)) {
            ready.stop();
            std::cout << "ready" << std::endl;
        }
    });
    ready.start();
    // Runs until the leader terminates this process.
    return QCoreApplication::exec();
}

// One scratch server per process, started on first use and deleted by main after the runs. If it
// cannot start, the bench exits with status 1 under CI and 0 elsewhere, so a machine without
// PostgreSQL skips the bench rather than failing it.
ScratchPostgres* Server() {
    static ScratchPostgres* server = [] {
        auto* made = new ScratchPostgres;
        QString why;
        if (!made->Start(&why)) {
            std::cerr << "PostgreSQL is not available: " << why.toStdString() << std::endl;
            std::exit(qEnvironmentVariableIsSet("CI") ? 1 : 0);
        }
        return made;
    }();
    return server;
}

void BM_BanReachesThreeProcesses(benchmark::State& state) {
    QTemporaryDir dirs[3];
    const QString set = QStringLiteral("propagation");
    auto leader = std::make_unique<ProgramOnSet>(Server(), set, dirs[0].path());
    std::vector<std::unique_ptr<QProcess>> followers;
    for (int i = 1; i < 3; ++i) {
        { ProgramOnSet made(Server(), set, dirs[i].path()); } // makes the profile, then lets it go
        auto follower = std::make_unique<QProcess>();
        // The follower is this same program started with --follow, which main sends to Follow.
        follower->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--follow"), dirs[i].path()});
        followers.push_back(std::move(follower));
    }
    for (auto& follower : followers)
        if (!QTest::qWaitFor([&] { return follower->canReadLine() && follower->readLine().startsWith("ready"); }, 30000))
            qFatal("A follower never reached the set.");
    if (!QTest::qWaitFor([&] { return leader->shared.Reachable(leader->slot); }, 30000))
        qFatal("The set was never reached.");
    std::vector<double> ms;
    int round = 0;
    for (auto _ : state) {
        // Iterations(1) means this body runs once: 20 bans, each with a fresh name, so a
        // follower's report can only match the ban just sent.
        for (int i = 0; i < 20; ++i) {
            const QByteArray name = "raider" + QByteArray::number(++round);
            const qint64 start = MonotonicNs();
            leader->host.EnterLocalCommand(leader->slot, "permban " + name);
            // Holds the latest report over both followers. If they report at start+3 ms and
            // start+5 ms, the round takes 5 ms.
            qint64 last = 0;
            for (auto& follower : followers) {
                bool seen = false;
                QTest::qWaitFor([&] {
                    // Drains every waiting line, so stale lines for earlier names are consumed and
                    // ignored.
                    while (follower->canReadLine()) {
                        const QList<QByteArray> words = follower->readLine().trimmed().split(' ');
                        if (words.size() == 2 && words[0] == name) {
                            last = std::max(last, words[1].toLongLong());
                            seen = true;
                        }
                    }
                    return seen;
                }, 10000);
                if (!seen)
                    qFatal("A follower never had the ban.");
            }
            ms.push_back(double(last - start) / 1e6);
        }
        std::sort(ms.begin(), ms.end());
        // The manual time is in seconds, hence the division by 1000. With 20 samples, index 10 is
        // the upper of the two middle values.
        state.SetIterationTime(ms[ms.size() / 2] / 1000);
    }
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["slowest_ms"] = ms.back();
    for (auto& follower : followers) {
        follower->terminate();
        follower->waitForFinished(5000);
    }
}

constexpr int HundredThousand = 100000;

TextList Names() {
    TextList names;
    for (int i = 0; i < HundredThousand; ++i)
        names.append("banned-user-" + QByteArray::number(i));
    return names;
}

// Arg 0: the names from a list file; 1: from the database.
void BM_LoadHundredThousandBannedNames(benchmark::State& state) {
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("Banned.txt"));
    // The file holds the same 100,000 names that the database case stores, so arg 0 reads
    // identical data.
    SaveList(file, Names());
    ListSetConnection connection;
    connection.host = Server()->SocketFolder();
    connection.port = ScratchPostgres::Port;
    connection.database = connection.user = QStringLiteral("halcyon");
    connection.sslMode = QStringLiteral("disable");
    connection.listSet = QStringLiteral("hundred-thousand");
    // The flags below are checked right after Open, Replace and Load return, so their signals must
    // have been delivered by then.
    ListSetDatabase database(connection); // on this thread: the bench may wait
    bool reachable = false;
    TextList loaded;
    QObject::connect(&database, &ListSetDatabase::Reachable, [&] { reachable = true; });
    QObject::connect(&database, &ListSetDatabase::Loaded, [&](const ListSetLists& lists) { loaded = lists.value("Banned"); });
    if (state.range(0) == 1) {
        database.Open();
        if (!reachable)
            qFatal("The database was not reached.");
        bool replaced = false;
        QObject::connect(&database, &ListSetDatabase::Replaced, [&](bool done, const QString&) { replaced = done; });
        // Stored only once, before timing starts. Only the loads are measured.
        database.Replace({{"Banned", Names()}}, true);
        if (!replaced)
            qFatal("The names were not stored.");
    }
    for (auto _ : state) {
        NameList names;
        if (state.range(0) == 0) {
            LoadList(names, file);
        } else {
            database.Load();
            // The Loaded handler overwrites `loaded`, and the previous round moved it out, so a
            // Load that delivers nothing fails this check.
            if (loaded.size() != HundredThousand)
                qFatal("The set did not hold the names.");
            names.Assign(std::move(loaded));
        }
        // Looking up the last name makes both cases include building the index, not only the read.
        benchmark::DoNotOptimize(names.Contains("banned-user-99999"));
    }
}

} // namespace

// Arg 0, the list file, runs first, so it is the baseline that each-to-its-first ratios divide by.
BENCHMARK(BM_LoadHundredThousandBannedNames)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BanReachesThreeProcesses)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Child mode takes exactly "--follow <folder>" and runs no benchmarks.
    if (argc == 3 && std::strcmp(argv[1], "--follow") == 0)
        return Follow(QString::fromLocal8Bit(argv[2]));
    const int status = RunWithRatios(argc, argv, RatioReporter::EachToItsFirst);
    // Deletes the shared server after every benchmark has finished with it.
    delete Server();
    return status;
}
