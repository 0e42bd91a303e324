#include "support/Wait.h"

#include "bot/log/ActivityLog.h"
#include "ui/LogView.h"

#include <QCoreApplication>
#include <QImage>
#include <QScrollBar>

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

struct ViewTest : ::testing::Test {
    ViewTest() {
        view.resize(400, 200);
        view.show();
    }
    // New lines are drawn at the next frame: waits until the view has caught up with the log.
    void Settle() { ASSERT_TRUE(WaitUntil([&] { return view.IsCurrent(); })); }
    ActivityLog log;
    LogView view{&log};
};

} // namespace

TEST_F(ViewTest, MillionRowsPaintOneScreen) {
    Fill(log, 1'000'000);
    view.resize(400, 300);
    Settle();
    const QImage frame = view.grab().toImage();

    ASSERT_EQ(log.rowCount(), 1'000'000);
    EXPECT_GE(view.verticalScrollBar()->maximum(), 1'000'000 - 300 / view.RowHeight());
    EXPECT_TRUE(view.IsAtBottom());
    EXPECT_TRUE(HasColour(frame, Qt::white)) << "time stamps";
    EXPECT_TRUE(HasColour(frame, QColor::fromRgba(Green))) << "text";
}

TEST_F(ViewTest, PaintsTheRowsInSight) {
    log.Append({{Red, "first line"}}, Noon);
    Fill(log, 100);
    Settle();
    ASSERT_TRUE(view.IsAtBottom());
    EXPECT_FALSE(HasColour(view.grab().toImage(), QColor::fromRgba(Red)));
    view.verticalScrollBar()->setValue(0);
    EXPECT_TRUE(HasColour(view.grab().toImage(), QColor::fromRgba(Red)));
}

TEST_F(ViewTest, FollowsNewLinesOnlyFromTheBottom) {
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

TEST_F(ViewTest, HorizontalRangeFollowsTheWidestRow) {
    Fill(log, 10);
    Settle();
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
    log.Append({{Cyan, QString(400, 'x')}}, Noon);
    Settle();
    EXPECT_GE(view.horizontalScrollBar()->maximum(),
              400 * view.fontMetrics().averageCharWidth() - view.viewport()->width());

    log.Clear();
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 0);
}

TEST_F(ViewTest, ALongRowScrolledToItsEndShowsItsTail) {
    log.Append({{Red, QString(ActivityLog::MaxPieceLength, 'x')}, {Green, "tail"}}, Noon);
    Settle();
    QScrollBar* h = view.horizontalScrollBar();
    EXPECT_FALSE(HasColour(view.grab().toImage(), QColor::fromRgba(Green)));
    // The range is an estimate; scrolled to its end, the view finds the row goes on and lets it be
    // scrolled further, as far as the row really reaches.
    for (int i = 0; i < 3; ++i) {
        h->setValue(h->maximum());
        view.grab();
        QCoreApplication::processEvents();
    }
    h->setValue(h->maximum());
    const QImage end = view.grab().toImage();
    EXPECT_TRUE(HasColour(end, QColor::fromRgba(Green)));
    EXPECT_TRUE(HasColour(end, QColor::fromRgba(Red)));
}

TEST_F(ViewTest, CopiesTheTextAsItIs) {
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
    for (int i = 200; i < 240; ++i)
        log.Append({{Green, QStringLiteral("line %1").arg(i)}}, Noon);
    settle();
    const int dropped = 240 - int(log.LineCount());
    ASSERT_GT(dropped, 0);
    EXPECT_EQ(view.FirstVisibleRow(), 100 - dropped);
    EXPECT_EQ(view.MatchRow(), 105 - dropped);
    EXPECT_TRUE(log.data(log.index(view.MatchRow())).toString().endsWith("line 105"));

    // At the bottom, the view keeps following.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    for (int i = 240; i < 300; ++i)
        log.Append({{Green, QStringLiteral("line %1").arg(i)}}, Noon);
    settle();
    EXPECT_TRUE(view.IsAtBottom());
    EXPECT_EQ(view.verticalScrollBar()->maximum(), log.rowCount() - view.verticalScrollBar()->pageStep());
}
