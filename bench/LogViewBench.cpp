// The log view under a flood: the cost of a frame that shows a page of lines none of which was in
// sight before, as every frame does when hundreds of lines a second come in. Baseline: a plain
// widget of the same size that draws the same rows with QPainter::drawText, Qt's plain way.
#include "BenchRatio.h"

#include "bot/log/ActivityLog.h"
#include "ui/LogView.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include <ctime>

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

// Arg 0: the plain widget; 1: the log view.
void BM_FramesOfAFlood(benchmark::State& state) {
    ActivityLog log;
    const QTime now(21, 5, 3);
    int line = 0;
    for (; line < 1000; ++line)
        log.Append(FloodLine(line), now);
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
            log.Append(FloodLine(line++), now);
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
}

} // namespace

BENCHMARK(BM_FramesOfAFlood)->DenseRange(0, 1)->UseManualTime()->MinTime(3)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RunWithRatios(argc, argv, RatioReporter::EachToItsFirst);
}
