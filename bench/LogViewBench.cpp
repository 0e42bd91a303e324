// The log view under a flood: the cost of a frame that shows a page of lines none of which was in
// sight before, as every frame does when hundreds of lines a second come in. Baseline: a plain
// widget of the same size that draws the same rows with QPainter::drawText, Qt's plain way. A
// flood of lines too long for the pane, each wrapped into three visual lines or so, is measured
// too, against the flood of lines that fit.
#include "BenchRatio.h"

#include "bot/log/ActivityLog.h"
#include "ui/LogView.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <ctime>
#include <map>

namespace {

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

QList<LogPiece> FloodLine(int i) {
    return {{LogColour::Grey, QStringLiteral("(1) flooder%1: ").arg(i)},
            {LogColour::White, QStringLiteral("join my channel for free gold, everyone is there already")}};
}

QList<LogPiece> LongFloodLine(int i) {
    return {{LogColour::Grey, QStringLiteral("(1) flooder%1: ").arg(i)},
            {LogColour::White, QStringLiteral("join my channel for free gold, everyone is there already; "
                                              "bring your friends and your friends' friends, there is gold "
                                              "for all of you and more, it never ends, come now while it lasts")}};
}

// The same rows, drawn piece by piece with drawText.
class PlainLog : public QWidget {
public:
    explicit PlainLog(const ActivityLog& log) : m_log(log) {}
    int first = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        const int rowHeight = fontMetrics().lineSpacing();
        const int ascent = fontMetrics().ascent();
        for (int row = first, top = 0; row < m_log.rowCount() && top < height(); ++row, top += rowHeight) {
            int x = 3;
            auto draw = [&](const QString& text, QColor colour) {
                p.setPen(colour);
                p.drawText(x, top + ascent, text);
                x += fontMetrics().horizontalAdvance(text);
            };
            draw(m_log.RowTimeStamp(row), Qt::white);
            for (const ActivityLog::Run& run : m_log.RowRuns(row))
                draw(run.text, QColor::fromRgba(run.colour));
        }
    }

private:
    const ActivityLog& m_log;
};

// Arg 0: the plain widget; 1: the log view; 2: the log view, lines that wrap.
void BM_FramesOfAFlood(benchmark::State& state) {
    const auto floodLine = state.range(0) == 2 ? LongFloodLine : FloodLine;
    ActivityLog log;
    const QTime now(21, 5, 3);
    int line = 0;
    for (; line < 1000; ++line)
        log.Append(floodLine(line), now);
    LogView view(&log);
    PlainLog plain(log);
    QWidget& shown = state.range(0) == 0 ? static_cast<QWidget&>(plain) : view;
    shown.resize(650, 450);
    shown.show();
    if (!QTest::qWaitForWindowExposed(&shown))
        state.SkipWithError("not shown");
    const int page = view.RowsInSight();
    // CPU time, as the program's cost is counted under a flood.
    for (auto _ : state) {
        const double start = ThreadCpuSeconds();
        for (int i = 0; i < page; ++i)
            log.Append(floodLine(line++), now);
        if (state.range(0) == 0) {
            plain.first = log.rowCount() - page;
            plain.repaint();
        } else {
            view.Refresh();
            QCoreApplication::sendPostedEvents(); // the paint the frame asked for
        }
        state.SetIterationTime(ThreadCpuSeconds() - start);
    }
    state.counters["rows_per_frame"] = page;
    if (state.range(0) > 0)
        state.counters["visual_lines_per_row"] = double(view.VisualLines(log.rowCount() - 1));
}

// Also prints the wrapping flood's frame as a ratio to the flood of lines that fit.
class WrapRatioReporter : public RatioReporter {
public:
    using RatioReporter::RatioReporter;

    void ReportRuns(const std::vector<Run>& runs) override {
        RatioReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration)
                continue;
            const std::string name = run.benchmark_name(); // family/arg/options
            m_times[name.substr(0, name.find('/', name.find('/') + 1))].push_back(run.GetAdjustedRealTime());
        }
    }

    void Finalize() override {
        RatioReporter::Finalize();
        auto median = [](std::vector<double> times) {
            std::sort(times.begin(), times.end());
            return times[times.size() / 2];
        };
        const auto fit = m_times.find("BM_FramesOfAFlood/1");
        const auto wrap = m_times.find("BM_FramesOfAFlood/2");
        if (fit != m_times.end() && wrap != m_times.end())
            std::printf("\nA frame of the wrapping flood / a frame of the flood that fits: %.2fx (%.0f / %.0f us)\n",
                        median(wrap->second) / median(fit->second), median(wrap->second), median(fit->second));
    }

private:
    std::map<std::string, std::vector<double>> m_times; // by the case's name, each repetition
};

} // namespace

BENCHMARK(BM_FramesOfAFlood)->DenseRange(0, 2)->UseManualTime()->MinTime(3)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    WrapRatioReporter reporter(RatioReporter::EachToItsFirst);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
