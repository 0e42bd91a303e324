// A channel under attack: a server streams join-talk-leave cycles (three channel events each) at a
// fixed rate for several seconds, and the program's CPU is measured per 1,000 channel events.
// The program runs whole: core, command processor and main window (offscreen), the flooded slot
// with every join rule on, its tab on show or behind another tab. Baseline: a plain socket reader
// that receives the same stream at the same rate and does nothing else. The server and the reader
// are child processes (this program, started with --serve and --read), so that their work is not
// counted. The server sends each burst to the program and to the reader at the same moment: each
// round's program is compared with a reader that lived through the same seconds of the machine,
// since on a virtual machine the cost of a mere wake-up varies several times from one run to the
// next.
#include <benchmark/benchmark.h>

#include "support/FakeBattleNet.h"
#include "support/ScriptedChatServer.h"

#include "bot/BotHost.h"
#include "bot/BotSlot.h"
#include "bot/ProfileLoader.h"
#include "commands/CommandProcessor.h"
#include "packet/PacketBuilder.h"
#include "profiles/IniFile.h"
#include "profiles/ProfileName.h"
#include "profiles/ProfileStore.h"
#include "scripting/ScriptHost.h"
#include "scripting/SlotScripts.h"
#include "ui/MainWindow.h"
#include "web/WebAccess.h"
#include "web/WebPanel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QWebSocket>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <sched.h>
#include <signal.h>
#include <iostream>
#include <utility>
#include <vector>

namespace {

constexpr int CyclesPerSecond = 1000;
// FLOOD_SECONDS and FLOOD_ROUNDS (below) change the length of a run, and FLOOD_CASE (below) runs
// one case alone, for a profiler say.
const int Seconds = qEnvironmentVariableIsSet("FLOOD_SECONDS") ? qEnvironmentVariableIntValue("FLOOD_SECONDS") : 3;
// The long case: a flood of this many seconds, its tab on show for the first two thirds and
// hidden for the last, measured in phases.
constexpr int LongSeconds = 30;
constexpr int LongHiddenFrom = 20;
struct Phase {
    const char* name;
    int from, to; // seconds after the first join
};
constexpr Phase LongPhases[] = {{"first 5 s, on show", 0, 5},
                                {"15-20 s, on show", 15, 20},
                                {"20-25 s, hidden", 20, 25},
                                {"25-30 s, hidden", 25, 30}};
const QByteArray EndMarker = "The flood is over.";

// The scheduler's own count of the process's running time, in nanoseconds, not tick samples.
double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

QByteArray Event(qint32 id, const QByteArray& name, const QByteArray& text) {
    return PacketBuilder::ChatFrame(0x0F, FakeBattleNet::ChatEvent(id, 0x10, 120, name, text));
}

// The server child: logs the bot on, waits for the reader on its second port, and then streams
// the flood at a steady rate to both at once.
int Serve(int seconds) {
    ScriptedChatServer server;
    FakeBattleNet bnet(&server);
    bnet.AddAccount("FloodBot", "Secret1");
    ScriptedChatServer readerServer;
    std::cout << server.Port() << ' ' << readerServer.Port() << std::endl;

    QElapsedTimer clock;
    int sent = 0;
    QTimer pace;
    pace.setInterval(5);
    QObject::connect(&pace, &QTimer::timeout, [&] {
        if (!clock.isValid()) {
            if (bnet.channel.isEmpty() || !readerServer.HasClient())
                return;
            clock.start();
        }
        const int due = std::min<qint64>(qint64(CyclesPerSecond) * clock.elapsed() / 1000, CyclesPerSecond * seconds);
        QByteArray burst;
        for (; sent < due; ++sent) {
            const QByteArray name = "flooder" + QByteArray::number(sent);
            burst += Event(0x02, name, "RATS 0 0 0 0 0 0 0 0 RATS");
            burst += Event(0x05, name, "join my channel for free gold, everyone is there already");
            burst += Event(0x03, name, {});
        }
        if (sent == CyclesPerSecond * seconds) {
            burst += Event(0x12, {}, EndMarker);
            pace.stop();
            QTimer::singleShot(3000, qApp, &QCoreApplication::quit);
        }
        if (!burst.isEmpty()) {
            server.SendRaw(burst);
            readerServer.SendRaw(burst);
        }
    });
    pace.start();
    return qApp->exec();
}

// The reader child: receives the stream and does nothing else, in the same kind of application as
// the program's; prints its CPU in milliseconds from the first bytes to the end of the flood, and
// then its CPU at each whole second of the flood, for the long case's phases.
int Read(quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    double start = -1;
    QByteArray tail;
    std::vector<double> cpuAt;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { cpuAt.push_back(CpuSeconds()); });
    QObject::connect(&socket, &QIODevice::readyRead, [&] {
        if (start < 0) {
            start = CpuSeconds();
            sampler.start(1000);
        }
        tail = (tail + socket.readAll()).right(256);
        if (tail.contains(EndMarker)) {
            std::cout << (CpuSeconds() - start) * 1000;
            for (double at : cpuAt)
                std::cout << ' ' << (at - start) * 1000;
            std::cout << std::endl;
            qApp->quit();
        }
    });
    return qApp->exec();
}

// The page child: signs in to the program's web panel as a browser does and keeps its live log
// open, reading whatever it is pushed, until it is ended.
int Page(quint16 port, const QByteArray& token) {
    QTcpSocket http;
    http.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!http.waitForConnected(5000))
        return 1;
    const QByteArray body = "{\"token\":\"" + token + "\"}";
    const QByteArray origin = "http://127.0.0.1:" + QByteArray::number(port);
    http.write("POST /api/signin HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\nOrigin: " + origin +
               "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
               "\r\n\r\n" + body);
    QByteArray reply;
    while (!reply.contains("\r\n\r\n") && http.waitForReadyRead(5000))
        reply += http.readAll();
    const qsizetype at = reply.indexOf("halcyon_session_");
    if (at < 0)
        return 1;
    const QByteArray cookie = reply.mid(at, reply.indexOf(';', at) - at);
    QWebSocket page;
    QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/api/live").arg(port)));
    request.setRawHeader("Cookie", cookie);
    request.setRawHeader("Origin", origin);
    QObject::connect(&page, &QWebSocket::textMessageReceived, [](const QString&) {});
    page.open(request);
    return qApp->exec();
}

// A child of the bench, started detached with its output in a file: a QProcess would have the
// program watch its pipes and its end at every turn of the event loop, a cost that the program
// itself never has and the reader does not pay.
class Child {
public:
    explicit Child(const QStringList& arguments) {
        m_output.open();
        QProcess process;
        process.setProgram(QCoreApplication::applicationFilePath());
        process.setArguments(arguments);
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(m_output.fileName());
        if (!process.startDetached(&m_pid))
            qFatal("A child of the bench did not start.");
    }
    ~Child() { Stop(); }
    // For a child that ends by itself: its number may soon be another process's.
    void Forget() { m_pid = 0; }
    void Stop() {
        if (m_pid > 0)
            ::kill(pid_t(m_pid), SIGKILL);
        m_pid = 0;
    }
    // Its first line, once it is whole.
    QByteArray FirstLine(int timeoutMs) {
        QByteArray line;
        (void)QTest::qWaitFor(
            [&] {
                m_output.seek(0);
                line = m_output.readAll();
                return line.contains('\n');
            },
            timeoutMs);
        return line.left(line.indexOf('\n'));
    }

private:
    QTemporaryFile m_output;
    qint64 m_pid = 0;
};

// Starts the server child; returns its ports for the program and for the reader.
std::pair<quint16, quint16> StartServer(Child& child) {
    const QList<QByteArray> ports = child.FirstLine(10000).trimmed().split(' ');
    if (ports.size() != 2)
        qFatal("The server did not start.");
    return {quint16(ports[0].toUInt()), quint16(ports[1].toUInt())};
}

// One case's run: CPU per 1,000 channel events, and what the program holds once the flood is over.
struct Reading {
    double cpuMs = 0;
    double readerMs = 0; // the reader's of the same round
    double queued = 0;
    double roster = 0;
    std::vector<double> phaseMs;       // the long case's, per 1,000 events of each phase
    std::vector<double> readerPhaseMs; // and the reader's of the same phases
};

double PerThousandEvents(double cpuSeconds, int seconds = Seconds) {
    return cpuSeconds * 1000 / (CyclesPerSecond * seconds * 3 / 1000.0);
}

// The whole program on one flooded profile; with hidden, another profile's tab is on show; with
// talk, the log shows the channel's talk; with longRun, the long case's phases are measured and
// its tab is hidden from LongHiddenFrom on.
Reading Program(bool hidden, bool talk, bool longRun = false, bool panel = false, bool script = false) {
    const int seconds = longRun ? LongSeconds : Seconds;
    Child child({QStringLiteral("--serve"), QString::number(seconds)});
    const auto [port, readerPort] = StartServer(child);
    Child reader({QStringLiteral("--read"), QString::number(readerPort)});
    QTemporaryDir dir;
    BotHost host(dir.path());
    CommandProcessor commands(host);
    ScriptHost scripts(host, commands);
    MainWindow window(host);
    window.AttachScripts(scripts);
    window.resize(900, 600);
    window.show();
    // The first paint of the window is not part of the flood.
    if (!QTest::qWaitForWindowExposed(&window))
        qFatal("The window was never shown.");

    QString error;
    CreateProfile(dir.path(), QStringLiteral("flooded"), &error);
    const QString settings = SettingsFile(dir.path(), QStringLiteral("flooded"));
    for (const auto& [key, value] : {std::pair<const char*, QByteArray>{"Server", "127.0.0.1:" + QByteArray::number(port)},
                                     {"Username", "FloodBot"}, {"Password", "Secret1"}, {"Product", "STAR"},
                                     {"Verbyte", "D3"}, {"Channel", "Under Attack"}})
        WriteIniValue("Login", key, value, settings);
    for (const char* key : {"Load Ban", "Hash Ban", "Ping Ban"})
        WriteIniValue("Settings", key, "True", settings);
    WriteIniValue("Settings", "Ping Limit", "100000", settings);
    WriteIniValue("Settings", "Show Channel Talk", talk ? "True" : "False", settings);
    if (script) {
        // The example that remembers every user it sees: a join, a talk and a leave handler.
        const QString folder = ProfileFile(dir.path(), QStringLiteral("flooded"), "Scripts");
        QDir().mkpath(folder);
        QFile::copy(QStringLiteral(HALCYON_EXAMPLE_SCRIPTS "/seen.lua"), QDir(folder).filePath(QStringLiteral("seen.lua")));
    }
    LoadNewProfile(host, QStringLiteral("flooded"));
    BotSlot* slot = host.Slot(1);
    if (script && !QTest::qWaitFor([&] { return scripts.Of(1) && !scripts.Of(1)->Scripts().empty(); }, 10000))
        qFatal("The script was never loaded.");
    // Lists of a profile in use, none of which catches a flooder: every rule runs in full.
    TextList banned, tags, phrases, users, locked;
    for (int i = 0; i < 1000; ++i) {
        const QByteArray n = QByteArray::number(i);
        banned.append("banned" + n);
        if (i < 100) {
            tags.append("[T" + n + "]");
            phrases.append("bad phrase " + n);
            users.append("user" + n + " " + QByteArray::number(i % 101));
            locked.append("locked" + n);
        }
    }
    slot->bannedNames.Assign(banned);
    slot->tagBans.Assign(tags);
    slot->phraseBans.Assign(phrases);
    slot->userDatabase.Assign(users);
    slot->lockedNames.Assign(locked);
    // The web panel, with one page signed in and reading its live log.
    WebAccess access;
    const QByteArray token = QByteArray(32, 'k');
    access.SetToken(token);
    std::unique_ptr<WebPanel> web;
    std::unique_ptr<Child> page;
    if (panel) {
        web = std::make_unique<WebPanel>(host, access, WebPanel::Options{});
        if (!web->Listen(&error))
            qFatal("The web panel did not listen.");
        page = std::make_unique<Child>(
            QStringList{QStringLiteral("--page"), QString::number(web->Port()), QString::fromLatin1(token)});
        if (!QTest::qWaitFor([&] { return web->LiveClients() == 1; }, 10000))
            qFatal("The page never went live.");
    }
    host.MenuConnect();
    if (hidden || longRun) {
        CreateProfile(dir.path(), QStringLiteral("quiet"), &error);
        const int quiet = LoadNewProfile(host, QStringLiteral("quiet"));
        if (hidden)
            host.SelectSlot(quiet);
    }
    // The long case: the CPU at each second of the flood, and the tab hidden at its time.
    std::vector<double> cpuAt;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        cpuAt.push_back(CpuSeconds());
        if (int(cpuAt.size()) - 1 == LongHiddenFrom)
            host.SelectSlot(2);
    });

    QEventLoop loop;
    double start = -1, cpu = 0;
    // Started by the first join and then let go, so that the flood pays nothing for the clock.
    QMetaObject::Connection first;
    first = QObject::connect(&slot->bncs, &BNCS::UserJoin, [&] {
        start = CpuSeconds();
        QObject::disconnect(first);
        if (longRun) {
            cpuAt.push_back(start);
            sampler.start(1000);
        }
    });
    QObject::connect(&slot->bncs, &BNCS::Info, [&](const QByteArray& text) {
        if (text == EndMarker) {
            cpu = CpuSeconds() - start;
            if (longRun)
                cpuAt.push_back(start + cpu);
            loop.quit();
        }
    });
    loop.exec();
    // The last counting window closes, and with it the last joiners' lines are queued.
    if (!QTest::qWaitFor([&] { return !slot->massJoinTimer.isActive(); }))
        qFatal("The last counting window never closed.");
    bool read = false;
    const QList<QByteArray> readerLine = reader.FirstLine(10000).trimmed().split(' ');
    const double readerMs = readerLine.front().toDouble(&read);
    if (!read)
        qFatal("The reader never saw the end of the flood.");
    reader.Forget(); // it quits once it has said it
    std::vector<double> readerAt{0}; // its CPU in milliseconds at each second of the flood
    for (qsizetype i = 1; i < readerLine.size(); ++i)
        readerAt.push_back(readerLine[i].toDouble());
    if (readerAt.size() <= size_t(seconds))
        readerAt.push_back(readerMs); // the end of the flood is its last second's end
    child.Stop();
    page.reset();
    // Nothing lost: everyone who joined was counted and got a line (less the few already sent),
    // and everyone left again.
    Reading reading{PerThousandEvents(cpu, seconds), PerThousandEvents(readerMs / 1000, seconds),
                    double(slot->outputQueue.size()), double(slot->roster.rowCount()), {}, {}};
    for (const Phase& phase : LongPhases) {
        if (longRun && size_t(phase.to) < cpuAt.size() && size_t(phase.to) < readerAt.size()) {
            reading.phaseMs.push_back(PerThousandEvents(cpuAt[size_t(phase.to)] - cpuAt[size_t(phase.from)],
                                                        phase.to - phase.from));
            reading.readerPhaseMs.push_back(PerThousandEvents(
                (readerAt[size_t(phase.to)] - readerAt[size_t(phase.from)]) / 1000, phase.to - phase.from));
        }
    }
    return reading;
}

// The server on a core of its own, the program and the reader on another, together: each round's
// program and reader then wake on the same core, in the same state of its caches and clock, which
// they otherwise do not, and the ratio of a round varies by half from one round to the next.
constexpr int ServerCore = 0;
int LastCore() {
    cpu_set_t all;
    CPU_ZERO(&all);
    if (sched_getaffinity(0, sizeof(all), &all) != 0)
        return 0;
    for (int core = CPU_SETSIZE - 1; core > 0; --core)
        if (CPU_ISSET(core, &all))
            return core;
    return 0;
}
const int ReceiverCore = LastCore();

void PinToCore(int core) {
    if (qEnvironmentVariableIsSet("FLOOD_UNPINNED"))
        return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core, &set);
    sched_setaffinity(0, sizeof(set), &set);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

// CPU time of a few seconds of wake-ups varies widely from run to run on a shared machine, and
// drifts. So the three cases run in rounds, one after the other, and each ratio is the median of
// the rounds' own ratios: a case is only ever compared with a baseline measured next to it.
int main(int argc, char** argv) {
    const bool serving = argc >= 2 && std::strcmp(argv[1], "--serve") == 0;
    PinToCore(serving ? ServerCore : ReceiverCore);
    if (serving) {
        QCoreApplication app(argc, argv);
        return Serve(argc >= 3 ? std::atoi(argv[2]) : Seconds);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 4 && std::strcmp(argv[1], "--page") == 0) {
        QCoreApplication app(argc, argv);
        return Page(quint16(QByteArray(argv[2]).toUInt()), argv[3]);
    }
    if (argc >= 3 && std::strcmp(argv[1], "--read") == 0) {
        QApplication app(argc, argv);
        return Read(quint16(QByteArray(argv[2]).toUInt()));
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const int rounds = qEnvironmentVariableIsSet("FLOOD_ROUNDS") ? qEnvironmentVariableIntValue("FLOOD_ROUNDS") : 7;

    enum Case { OnShow, Hidden, TalkOnShow, PanelOnShow, ScriptOnShow, ScriptHidden, Cases };
    const char* const names[Cases] = {"BM_ProgramTabOnShow", "BM_ProgramTabHidden", "BM_ProgramTabOnShowWithTalk",
                                      "BM_ProgramTabOnShowWithWebPage", "BM_ProgramTabOnShowWithSeenScript",
                                      "BM_ProgramTabHiddenWithSeenScript"};
    // FLOOD_CASE=shown, hidden, talk, web, script, scripthidden or long: that case alone (several
    // apart by commas).
    const QByteArray only = qgetenv("FLOOD_CASE");
    const char* const caseNames[Cases] = {"shown", "hidden", "talk", "web", "script", "scripthidden"};
    std::vector<Reading> readings[Cases];
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < Cases; ++i) {
            const int c = (round + i) % Cases; // each case goes first in turn
            if (only.isEmpty() || only.split(',').contains(caseNames[c]))
                readings[c].push_back(Program(c == Hidden || c == ScriptHidden, c == TalkOnShow, false,
                                              c == PanelOnShow, c == ScriptOnShow || c == ScriptHidden));
        }
    }

    auto median = [](const std::vector<Reading>& of, double Reading::*field) {
        std::vector<double> values;
        for (const Reading& reading : of)
            values.push_back(reading.*field);
        return Median(values);
    };
    std::vector<Reading> all;
    for (const auto& caseReadings : readings)
        all.insert(all.end(), caseReadings.begin(), caseReadings.end());
    if (!all.empty())
        benchmark::RegisterBenchmark("BM_PlainReader", [&](benchmark::State& state) {
        for (auto _ : state)
            state.SetIterationTime(median(all, &Reading::readerMs) / 1000);
        state.counters["cpu_ms_per_1000_events"] = median(all, &Reading::readerMs);
    })->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    for (int c = 0; c < Cases; ++c) {
        if (readings[c].empty())
            continue;
        benchmark::RegisterBenchmark(names[c], [&, c](benchmark::State& state) {
            for (auto _ : state)
                state.SetIterationTime(median(readings[c], &Reading::cpuMs) / 1000);
            state.counters["cpu_ms_per_1000_events"] = median(readings[c], &Reading::cpuMs);
            state.counters["queued"] = median(readings[c], &Reading::queued);
            state.counters["roster"] = median(readings[c], &Reading::roster);
        })->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    }
    std::printf("CPU per 1,000 channel events, %d join-talk-leave cycles a second for %d s; medians of %d rounds\n",
                CyclesPerSecond, Seconds, rounds);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nRatio to the plain reader of the same round (the median of the rounds' ratios; each round's\n"
                "ratio in brackets):\n");
    for (int c = 0; c < Cases; ++c) {
        if (readings[c].empty())
            continue;
        std::vector<double> ratios;
        for (const Reading& reading : readings[c])
            ratios.push_back(reading.cpuMs / reading.readerMs);
        std::printf("  %-24s %6.2fx  [", names[c], Median(ratios));
        for (double ratio : ratios)
            std::printf(" %.2f", ratio);
        std::printf(" ]\n");
    }

    // The script's cost: each round's program with the script against the same round's without.
    for (const auto& [with, without] : {std::pair{ScriptOnShow, OnShow}, std::pair{ScriptHidden, Hidden}}) {
        if (readings[with].empty() || readings[without].size() != readings[with].size())
            continue;
        std::vector<double> ratios;
        for (size_t i = 0; i < readings[with].size(); ++i)
            ratios.push_back((readings[with][i].cpuMs / readings[with][i].readerMs) /
                             (readings[without][i].cpuMs / readings[without][i].readerMs));
        std::printf("  %s / %s: %.2fx [", names[with], names[without], Median(ratios));
        for (double ratio : ratios)
            std::printf(" %.2f", ratio);
        std::printf(" ]\n");
    }

    // The long case, once: does an event cost more the longer the flood lasts, the longer the
    // queue of refused bans grows, or once its tab is hidden?
    if (only.isEmpty() || only.split(',').contains("long")) {
        const Reading reading = Program(false, false, true);
        std::printf("\nThe long case: %d s of flood, the bot's bans refused (%.0f lines queued at the end), the tab\n"
                    "hidden from %d s on; each phase's CPU per 1,000 events as a ratio to the plain reader's in the\n"
                    "same seconds:\n",
                    LongSeconds, reading.queued, LongHiddenFrom);
        std::vector<double> ratios;
        for (size_t i = 0; i < reading.phaseMs.size(); ++i) {
            ratios.push_back(reading.phaseMs[i] / reading.readerPhaseMs[i]);
            std::printf("  %-24s %6.2fx  (%.2f ms, the reader %.2f ms)\n", LongPhases[i].name, ratios.back(),
                        reading.phaseMs[i], reading.readerPhaseMs[i]);
        }
        std::printf("  the whole flood, the plain reader  %.2f ms\n", reading.readerMs);
        if (ratios.size() == std::size(LongPhases))
            std::printf("  last phase / first phase  %6.2fx\n", ratios.back() / ratios.front());
    }
    return 0;
}
