#include "support/Wait.h"

#include "bot/log/ActivityLog.h"
#include "ui/FindBar.h"
#include "ui/LogView.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

using namespace LogColour;

const QTime Noon(12, 0, 0);

// Lines of ten rows each (the first with a time stamp), so that a million rows fill quickly.
void Fill(ActivityLog& log, int rows) {
    QString text = "(1) A line of chat text";
    for (int i = 1; i < 10; ++i)
        text += "\n  and its continuation";
    const QList<LogPiece> line{{Green, text}};
    for (int i = 0; i < rows / 10; ++i)
        log.Append(line, Noon);
}

// Whether some pixel is close to the colour (text is anti-aliased, so only glyph cores match).
bool HasColour(const QImage& image, QColor colour) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40 &&
                std::abs(c.blue() - colour.blue()) < 40)
                return true;
        }
    return false;
}

// "word0 word1 ...": text with a break between every few characters.
QString Words(int count, int first = 0, const QString& word = QStringLiteral("word")) {
    QStringList words;
    for (int i = first; i < first + count; ++i)
        words.append(word + QString::number(i));
    return words.join(QLatin1Char(' '));
}

// The leftmost pixel of a band of the image that is not black, or -1.
int LeftmostInk(const QImage& image, int top, int height) {
    for (int x = 0; x < image.width(); ++x)
        for (int y = std::max(0, top); y < std::min(image.height(), top + height); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() + c.green() + c.blue() > 120)
                return x;
        }
    return -1;
}

// Whether a visual line is wholly in the view.
bool WhollyShown(const LogView& view, const QRect& line) {
    return !line.isEmpty() && line.top() >= 0 && line.bottom() < view.viewport()->height();
}

struct LogViewTest : ::testing::Test {
    LogViewTest() {
        view.resize(400, 200);
        view.show();
    }
    // New lines are drawn at the next frame: waits until the view has caught up with the log.
    void Settle() { ASSERT_TRUE(WaitUntil([&] { return view.IsCurrent(); })); }
    ActivityLog log;
    LogView view{&log};
};

} // namespace

TEST_F(LogViewTest, MillionRowsPaintOneScreen) {
    Fill(log, 1'000'000);
    view.resize(400, 300);
    Settle();
    const QImage frame = view.grab().toImage();

    ASSERT_EQ(log.rowCount(), 1'000'000);
    EXPECT_GE(view.verticalScrollBar()->maximum(), 1'000'000 - 300 / view.RowHeight());
    EXPECT_TRUE(view.IsAtBottom());
    EXPECT_TRUE(HasColour(frame, Qt::white)) << "time stamps";
    EXPECT_TRUE(HasColour(frame, QColor::fromRgba(Green))) << "text";

    // New widths wrap only what is in sight again, and the last screenful that places the bottom.
    for (const int width : {250, 600, 400}) {
        view.resize(width, 300);
        ASSERT_TRUE(WaitUntil([&] { return view.width() == width; }));
        view.grab();
        EXPECT_TRUE(view.IsAtBottom());
    }
    EXPECT_LT(view.RowsLaidOut(), 300);
}

TEST_F(LogViewTest, PaintsTheRowsInSight) {
    log.Append({{Red, "first line"}}, Noon);
    Fill(log, 100);
    Settle();
    ASSERT_TRUE(view.IsAtBottom());
    EXPECT_FALSE(HasColour(view.grab().toImage(), QColor::fromRgba(Red)));
    view.verticalScrollBar()->setValue(0);
    EXPECT_TRUE(HasColour(view.grab().toImage(), QColor::fromRgba(Red)));
}

TEST_F(LogViewTest, FollowsNewLinesOnlyFromTheBottom) {
    Fill(log, 100);
    Settle();
    // (row scrolled to before the new line, or -1 for the bottom; where the view must be after it)
    const struct {
        int scrolledTo;
        bool atBottomAfter;
        int firstRowAfter; // -1: the bottom
    } cases[] = {{-1, true, -1}, {0, false, 0}, {40, false, 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scrolledTo);
        QScrollBar* bar = view.verticalScrollBar();
        bar->setValue(c.scrolledTo < 0 ? bar->maximum() : c.scrolledTo);
        log.Append({{Yellow, "new"}}, Noon);
        Settle();
        EXPECT_EQ(view.IsAtBottom(), c.atBottomAfter);
        EXPECT_EQ(view.FirstVisibleRow(), c.firstRowAfter < 0 ? bar->maximum() : c.firstRowAfter);
        EXPECT_EQ(bar->maximum(), log.rowCount() - bar->pageStep());
    }
}

TEST_F(LogViewTest, CopiesTheTextAsItIs) {
    log.Append({{Green, "<b>not bold</b>"}, {White, " &amp;"}}, Noon);
    log.Append({{Red, "two\nrows"}}, Noon);
    const QString stamp = ActivityLog::TimeStamp(Noon);
    EXPECT_EQ(view.AllText(), stamp + "<b>not bold</b> &amp;\n" + stamp + "two\nrows");
}

TEST(LogViewTrim, DroppedLinesLeaveTheViewOnTheSameLines) {
    ActivityLog log(nullptr, 200);
    LogView view(&log);
    view.resize(400, 200);
    view.show();
    auto settle = [&] { ASSERT_TRUE(WaitUntil([&] { return view.IsCurrent(); })); };
    for (int i = 0; i < 200; ++i)
        log.Append({{Green, QStringLiteral("line %1").arg(i)}}, Noon);
    settle();
    // Scrolled up to line 100 with line 105 marked, while enough new lines come to drop the oldest.
    view.verticalScrollBar()->setValue(100);
    view.ShowMatch(105);
    ASSERT_EQ(view.FirstVisibleRow(), 100);
    // "line 103" selected with the mouse.
    const QRect selected = view.VisualLineRect(103, 0);
    const int stampEnd = selected.left() + selected.width() - QFontMetrics(view.font()).horizontalAdvance("line 103");
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, QPoint(stampEnd, selected.center().y()));
    QTest::mouseMove(view.viewport(), QPoint(selected.right() + 30, selected.center().y()));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, QPoint(selected.right() + 30, selected.center().y()));
    ASSERT_EQ(view.SelectedText(), "line 103");
    for (int i = 200; i < 240; ++i)
        log.Append({{Green, QStringLiteral("line %1").arg(i)}}, Noon);
    settle();
    const int dropped = 240 - int(log.LineCount());
    ASSERT_GT(dropped, 0);
    EXPECT_EQ(view.FirstVisibleRow(), 100 - dropped);
    EXPECT_EQ(view.MatchRow(), 105 - dropped);
    EXPECT_TRUE(log.data(log.index(view.MatchRow())).toString().endsWith("line 105"));
    EXPECT_EQ(view.SelectedText(), "line 103") << "the selection stays on its text";

    // At the bottom, the view keeps following.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    for (int i = 240; i < 300; ++i)
        log.Append({{Green, QStringLiteral("line %1").arg(i)}}, Noon);
    settle();
    EXPECT_TRUE(view.IsAtBottom());
    EXPECT_EQ(view.verticalScrollBar()->maximum(), log.rowCount() - view.verticalScrollBar()->pageStep());
}

// A line wider than the pane goes on in further visual lines, which start under its text, not
// under its time stamp; nothing is left to scroll sideways. The same for text placed glyph by glyph
// and text that needs a full layout (Cyrillic).
TEST_F(LogViewTest, ALongLineWrapsUnderItsText) {
    for (const QString word : {QStringLiteral("word"), QStringLiteral("слово")}) {
        SCOPED_TRACE(word.toStdString());
        log.Clear();
        log.Append({{Grey, "(1) ann: "}, {Green, Words(40, 0, word)}, {Cyan, " tail"}}, Noon);
        Settle();
        EXPECT_FALSE(view.horizontalScrollBar()->isVisible());
        const int lines = view.VisualLines(0);
        ASSERT_GE(lines, 3);
        const QRect first = view.VisualLineRect(0, 0);
        const int indent = view.VisualLineRect(0, 1).left();
        const qreal stamp = QFontMetricsF(view.font()).horizontalAdvance(ActivityLog::TimeStamp(Noon));
        EXPECT_NEAR(indent - first.left(), stamp, 2) << "under the text after the time stamp";

        const QString text = log.data(log.index(0)).toString();
        const QImage frame = view.viewport()->grab().toImage();
        EXPECT_LT(LeftmostInk(frame, first.top(), view.RowHeight()), first.left() + 3) << "the stamp at the edge";
        for (int line = 0; line < lines; ++line) {
            SCOPED_TRACE(line);
            const QRect rect = view.VisualLineRect(0, line);
            EXPECT_TRUE(WhollyShown(view, rect));
            EXPECT_LE(rect.right(), view.viewport()->width()) << "within the pane";
            if (line == 0)
                continue;
            EXPECT_NEAR(rect.left(), indent, 1);
            EXPECT_EQ(text.at(view.VisualLineStart(0, line) - 1), ' ') << "broken at a space";
            EXPECT_GE(LeftmostInk(frame, rect.top(), view.RowHeight()), indent - 1) << "painted from the indent";
        }
        EXPECT_TRUE(HasColour(frame, QColor::fromRgba(Cyan))) << "its tail";
    }
}

TEST_F(LogViewTest, ResizingWrapsAgain) {
    log.Append({{Green, Words(40)}, {Cyan, " tail"}}, Noon);
    Settle();
    const int atFirst = view.VisualLines(0);
    view.resize(800, 200);
    ASSERT_TRUE(WaitUntil([&] { return view.VisualLines(0) < atFirst; }));
    const int wide = view.VisualLines(0);

    view.resize(250, 200);
    ASSERT_TRUE(WaitUntil([&] { return view.VisualLines(0) > atFirst; }));
    EXPECT_TRUE(view.IsAtBottom());
    EXPECT_TRUE(WhollyShown(view, view.VisualLineRect(0, view.VisualLines(0) - 1))) << "the end still in sight";
    EXPECT_TRUE(HasColour(view.viewport()->grab().toImage(), QColor::fromRgba(Cyan)));

    view.resize(800, 200);
    ASSERT_TRUE(WaitUntil([&] { return view.VisualLines(0) == wide; }));
}

// Dragged from the start of a wrapped line to the end of its last visual line, the selection
// copies the line's text once, without the breaks of its wrapping; across rows, a line each.
TEST_F(LogViewTest, SelectingAcrossAWrappedLineCopiesTheWholeLineOnce) {
    for (const QString word : {QStringLiteral("word"), QStringLiteral("слово")}) {
        SCOPED_TRACE(word.toStdString());
        log.Clear();
        log.Append({{Yellow, "the line before"}}, Noon);
        log.Append({{Grey, "(1) ann: "}, {Green, Words(30, 0, word)}}, Noon);
        log.Append({{Yellow, "the line after"}}, Noon);
        Settle();
        const int lines = view.VisualLines(1);
        ASSERT_GE(lines, 3);
        const QRect first = view.VisualLineRect(1, 0);
        const QRect last = view.VisualLineRect(1, lines - 1);
        ASSERT_TRUE(WhollyShown(view, first) && WhollyShown(view, last));
        QWidget* area = view.viewport();
        const QPoint start(first.left(), first.center().y());
        const QPoint end(last.right() + 20, last.center().y());
        QTest::mousePress(area, Qt::LeftButton, {}, start);
        QTest::mouseMove(area, view.VisualLineRect(1, 1).center());
        QTest::mouseMove(area, end);
        QTest::mouseRelease(area, Qt::LeftButton, {}, end);
        ASSERT_TRUE(view.hasFocus());
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        const QString line = log.data(log.index(1)).toString();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), line);
        EXPECT_FALSE(line.contains('\n'));

        // From inside the line before to inside the line after.
        const QRect before = view.VisualLineRect(0, 0);
        const QRect after = view.VisualLineRect(2, 0);
        QTest::mousePress(area, Qt::LeftButton, {}, QPoint(before.right() - 10, before.center().y()));
        QTest::mouseMove(area, QPoint(after.right() - 10, after.center().y()));
        QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(after.right() - 10, after.center().y()));
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        const QStringList copied = QGuiApplication::clipboard()->text().split('\n');
        ASSERT_EQ(copied.size(), 3);
        EXPECT_TRUE(copied[0].size() > 0 && log.data(log.index(0)).toString().endsWith(copied[0]))
            << copied[0].toStdString();
        EXPECT_EQ(copied[1], line);
        EXPECT_TRUE(copied[2].size() > 0 && log.data(log.index(2)).toString().startsWith(copied[2]))
            << copied[2].toStdString();

        // A double click selects a word.
        QTest::mouseDClick(area, Qt::LeftButton, {}, view.VisualLineRect(1, 1).center());
        EXPECT_TRUE(view.SelectedText().startsWith(word) && !view.SelectedText().contains(' '))
            << view.SelectedText().toStdString();
        EXPECT_TRUE(line.contains(' ' + view.SelectedText() + ' '));

        // A click selects nothing: Ctrl+C leaves the clipboard as it is.
        QTest::mouseClick(area, Qt::LeftButton, {}, start);
        QGuiApplication::clipboard()->setText("kept");
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
    }
}

// The find bar finds a line by text that is on its second visual line, while only its first
// visual line is in sight: the view scrolls the whole line into sight and marks it.
TEST_F(LogViewTest, FindShowsALineWhoseTextIsOnItsSecondVisualLine) {
    for (int i = 0; i < 60; ++i)
        log.Append({{Green, QStringLiteral("hay %1").arg(i)}}, Noon);
    // Enough words to fill the first visual line, then the needle.
    const QString lead = "(1) ann: ";
    const QFontMetricsF metrics(view.font());
    const qreal room = view.viewport()->width() - 6;
    int words = 1;
    while (metrics.horizontalAdvance(ActivityLog::TimeStamp(Noon) + lead + Words(words)) < room)
        ++words;
    log.Append({{Grey, lead}, {Green, Words(words + 1) + " needle " + Words(20, 100)}}, Noon);
    for (int i = 0; i < 60; ++i)
        log.Append({{Green, QStringLiteral("straw %1").arg(i)}}, Noon);
    Settle();
    const int row = 60;
    const int needle = int(log.data(log.index(row)).toString().indexOf("needle"));
    ASSERT_GE(view.VisualLines(row), 3);
    ASSERT_GE(needle, view.VisualLineStart(row, 1));
    ASSERT_LT(needle, view.VisualLineStart(row, 2)) << "on the second visual line";

    // The line's first visual line is the last in sight.
    view.verticalScrollBar()->setValue(row - (view.RowsInSight() - 1));
    ASSERT_TRUE(WhollyShown(view, view.VisualLineRect(row, 0)));
    ASSERT_FALSE(WhollyShown(view, view.VisualLineRect(row, 1)));

    FindBar bar([&] { return &view; });
    bar.Open();
    auto* text = bar.findChild<QLineEdit*>("findText");
    ASSERT_TRUE(text);
    QTest::keyClicks(text, "NEEDLE");
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_EQ(view.MatchRow(), row);
    for (int line = 0; line < view.VisualLines(row); ++line)
        EXPECT_TRUE(WhollyShown(view, view.VisualLineRect(row, line))) << line;
    const QRect second = view.VisualLineRect(row, 1);
    EXPECT_EQ(view.viewport()->grab().toImage().pixelColor(1, second.center().y()), QColor(0x30, 0x30, 0x90))
        << "marked";
}

// The keys and the wheel scroll by visual lines, so a line taller than the view is read through.
TEST_F(LogViewTest, KeysAndTheWheelScrollByVisualLines) {
    log.Append({{Yellow, "first"}}, Noon);
    log.Append({{Green, Words(300)}}, Noon);
    log.Append({{Yellow, "last"}}, Noon);
    Settle();
    const int tall = view.VisualLines(1);
    ASSERT_GT(tall, 2 * view.RowsInSight());
    view.setFocus();
    auto atTop = [&](int row, int line) { return view.VisualLineRect(row, line).top() == 0; };

    QTest::keyClick(&view, Qt::Key_Home);
    EXPECT_TRUE(atTop(0, 0));
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_TRUE(atTop(1, 0));
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_TRUE(atTop(1, 1));
    QTest::keyClick(&view, Qt::Key_PageDown);
    EXPECT_TRUE(atTop(1, 1 + view.RowsInSight()));
    QTest::keyClick(&view, Qt::Key_Up);
    EXPECT_TRUE(atTop(1, view.RowsInSight()));

    const QPointF at(50, 50);
    QWheelEvent wheel(at, view.viewport()->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &wheel);
    EXPECT_TRUE(atTop(1, view.RowsInSight() + QApplication::wheelScrollLines()));
    EXPECT_FALSE(view.IsAtBottom());

    QTest::keyClick(&view, Qt::Key_End);
    EXPECT_TRUE(view.IsAtBottom());
    EXPECT_TRUE(WhollyShown(view, view.VisualLineRect(2, 0)));
    QTest::keyClick(&view, Qt::Key_Up);
    EXPECT_FALSE(view.IsAtBottom());
    EXPECT_TRUE(atTop(1, tall - view.RowsInSight()));
}

// Under a flood of long lines, while the log drops its oldest, the view stays at the bottom: the
// newest line wholly in sight at each frame, and never a step back.
TEST(LogViewFlood, FollowingTheBottomHoldsThroughAFloodOfLongLines) {
    ActivityLog log(nullptr, 300);
    LogView view(&log);
    view.resize(400, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // The number of the flood's line at the top of the view.
    auto topLine = [&] {
        const QString text = log.data(log.index(view.FirstVisibleRow())).toString();
        const qsizetype at = text.indexOf("flooder") + 7;
        return text.mid(at, text.indexOf(':', at) - at).toInt();
    };
    int line = 0;
    int top = 0;
    for (int burst = 0; burst < 40; ++burst) {
        SCOPED_TRACE(burst);
        for (int i = 0; i < 20; ++i, ++line)
            log.Append({{Grey, QStringLiteral("(1) flooder%1: ").arg(line)}, {Green, Words(10 + line % 30)}}, Noon);
        QTest::qWait(10);
        EXPECT_TRUE(view.IsAtBottom());
        EXPECT_GE(topLine(), top) << "no step back";
        top = topLine();
    }
    ASSERT_TRUE(WaitUntil([&] { return view.IsCurrent(); }));
    const int last = log.rowCount() - 1;
    EXPECT_TRUE(view.IsAtBottom());
    EXPECT_TRUE(log.data(log.index(last)).toString().contains(QStringLiteral("flooder%1:").arg(line - 1)));
    const QRect end = view.VisualLineRect(last, view.VisualLines(last) - 1);
    EXPECT_TRUE(WhollyShown(view, end));
    EXPECT_GT(end.bottom(), view.viewport()->height() - view.RowHeight() - 1) << "at the bottom edge";
    EXPECT_TRUE(HasColour(view.viewport()->grab().toImage(), QColor::fromRgba(Green)));
}
