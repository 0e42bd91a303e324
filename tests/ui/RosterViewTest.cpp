#include "UiFixture.h"
#include "support/Wait.h"

#include "bot/log/ActivityLog.h"
#include "bot/channel/Roster.h"
#include "ui/LogView.h"
#include "ui/RosterView.h"

#include <QElapsedTimer>
#include <QImage>
#include <QScreen>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

#include <gtest/gtest.h>

namespace {

// Counts the paints a widget really gets, and the area they cover.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;
    QRegion painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

// The log view of the frame tests, shown at a few lines' height.
bool ShowFrameView(LogView& view) {
    view.resize(400, 200);
    view.show();
    return QTest::qWaitForWindowExposed(&view);
}

// Twenty lines at a time, with a pause between, for as long as asked.
void FloodFor(ActivityLog& log, int ms, int pauseMs, const QString& text) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        for (int i = 0; i < 20; ++i)
            log.Append({{LogColour::Green, text}});
        QTest::qWait(pauseMs);
    }
}

struct RosterViewTest : ::testing::Test {
    RosterViewTest() {
        view.resize(200, 300);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    void Settle() { ASSERT_TRUE(WaitUntil([&] { return view.IsCurrent(); })); }

    Roster roster;
    RosterView view{&roster};
};

TEST_F(RosterViewTest, ShowsTheColumnsAndScrollsOverEveryRow) {
    const QAbstractItemModel* titles = view.Header()->model();
    EXPECT_EQ(titles->headerData(0, Qt::Horizontal).toString(), "Username");
    EXPECT_EQ(titles->headerData(1, Qt::Horizontal).toString(), "Ping");
    for (int i = 0; i < 100; ++i)
        roster.Add("user" + QByteArray::number(i), i);
    Settle();
    QScrollBar* bar = view.verticalScrollBar();
    EXPECT_EQ(bar->maximum(), 100 - bar->pageStep());
    bar->setValue(bar->maximum());
    EXPECT_EQ(view.RowAt(QPoint(5, (bar->pageStep() - 1) * view.RowHeight() + 1)), 99);
    EXPECT_EQ(view.RowAt(QPoint(5, bar->pageStep() * view.RowHeight() + 1)), -1);
    roster.Clear();
    Settle();
    EXPECT_EQ(bar->maximum(), 0);
}

TEST_F(RosterViewTest, AFloodOfJoinsAndLeavesIsDrawnAtMostOnceAFrame) {
    PaintCounter counter(view.viewport());
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 500) {
        for (int i = 0; i < 50; ++i) {
            roster.Add("flooder", 1);
            roster.Leave("flooder");
        }
        roster.Add("stays" + QByteArray::number(clock.elapsed()), 2);
        QTest::qWait(1);
    }
    Settle();
    EXPECT_LE(counter.paints, clock.elapsed() / RosterView::FrameMs + 3);
    EXPECT_GT(counter.paints, 0);
}

TEST_F(RosterViewTest, ChangesOutOfSightOrWhileHiddenDrawNothing) {
    for (int i = 0; i < 200; ++i)
        roster.Add("user" + QByteArray::number(i), i);
    Settle();
    QTest::qWait(2 * RosterView::FrameMs); // the paint that drew them
    PaintCounter counter(view.viewport());
    for (int i = 0; i < 100; ++i) {
        roster.Add("late", 1);
        roster.Leave("late");
    }
    QTest::qWait(3 * RosterView::FrameMs);
    EXPECT_EQ(counter.paints, 0) << "the rows in sight did not change";

    view.hide();
    for (int i = 0; i < 100; ++i)
        roster.Leave("user" + QByteArray::number(i));
    QTest::qWait(3 * RosterView::FrameMs);
    EXPECT_EQ(counter.paints, 0);
    view.show();
    Settle();
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 100 - view.verticalScrollBar()->pageStep());
}

TEST_F(RosterViewTest, RepaintsOnlyTheLinesThatChangedYetShowsWhatAWholePaintShows) {
    for (int i = 0; i < 3; ++i)
        roster.Add("user" + QByteArray::number(i), i);
    Settle();
    QTest::qWait(2 * RosterView::FrameMs);
    PaintCounter counter(view.viewport());
    const int line = view.RowHeight();

    roster.Add("joiner", 120);
    Settle();
    ASSERT_TRUE(WaitUntil([&] { return counter.paints > 0; }));
    EXPECT_EQ(counter.painted.boundingRect().top(), 3 * line);
    EXPECT_EQ(counter.painted.boundingRect().bottom(), 4 * line - 1);

    counter.painted = {};
    roster.Leave("user1"); // the rows below it move up a line
    Settle();
    ASSERT_TRUE(WaitUntil([&] { return !counter.painted.isEmpty(); }));
    EXPECT_EQ(counter.painted.boundingRect().top(), 1 * line);
    EXPECT_EQ(counter.painted.boundingRect().bottom(), 4 * line - 1);

    // What the screen shows, pieced together from those paints, is what painting it whole gives.
    const QRect area(view.viewport()->mapTo(&view, QPoint()), view.viewport()->size());
    const QImage onScreen = view.screen()->grabWindow(view.winId()).toImage().copy(area);
    const QImage whole = view.grab(area).toImage();
    EXPECT_EQ(onScreen.convertToFormat(QImage::Format_RGB32), whole.convertToFormat(QImage::Format_RGB32));
}

// The same name on every row, so that only the marks can tell the rows apart.
TEST_F(RosterViewTest, RowsShowTheOperatorAndTheProductAndTellThemOnHover) {
    const struct {
        qint32 flags;
        QByteArray product; // as the statstring starts
        const char* hover;
    } rows[] = {
        {0x00, "", "bob"},
        {0x02, "", "bob\nChannel operator"},
        {0x10, "RATS", "bob\nStarCraft (STAR)"},
        {0x12, "3RAW", "bob\nChannel operator\nWarcraft III: Reign of Chaos (WAR3)"},
        {0x28, "<b>\x01", "bob\nAccount operator of the channel\nSquelched\n?>b<"},
        {0x10, "RATS", "bob\nStarCraft (STAR)"},
        {0x01, "", "bob\nServer administrator"},
        {0x08, "", "bob\nAccount operator of the channel"},
    };
    for (const auto& row : rows)
        roster.Add("bob", 20, row.flags, row.product);
    Settle();
    const QImage shown = view.viewport()->grab().toImage();
    const int line = view.RowHeight();
    const int nameWidth = view.Header()->sectionSize(0);
    auto rowImage = [&](int row) { return shown.copy(0, row * line, nameWidth, line); };
    for (int row = 0; row < int(std::size(rows)); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(HoverText(view, QPoint(5, row * line + line / 2)), QString::fromLatin1(rows[row].hover));
        // Rows that differ in flags or product look different; the same ones look the same.
        for (int other = 0; other < row; ++other) {
            // Every kind of operator has the star.
            const bool same = bool(rows[other].flags & Roster::OperatorFlags) ==
                                  bool(rows[row].flags & Roster::OperatorFlags) &&
                              rows[other].product == rows[row].product;
            EXPECT_EQ(rowImage(other) == rowImage(row), same) << "against row " << other;
        }
    }
    EXPECT_EQ(HoverText(view, QPoint(5, int(std::size(rows)) * line + line / 2)), "") << "below the last row";
}

TEST(LogViewFrames, LinesArriveAtMostOnceAFrameAndNotWhileHidden) {
    ActivityLog log;
    LogView view(&log);
    ASSERT_TRUE(ShowFrameView(view));
    PaintCounter counter(view.viewport());
    QElapsedTimer clock;
    clock.start();
    FloodFor(log, 500, 1, QStringLiteral("a line"));
    ASSERT_TRUE(WaitUntil([&] { return view.IsCurrent(); }));
    EXPECT_LE(counter.paints, clock.elapsed() / LogView::FrameMs + 3);
    EXPECT_TRUE(view.IsAtBottom());

    view.hide();
    counter.paints = 0;
    for (int i = 0; i < 1000; ++i)
        log.Append({{LogColour::Green, QStringLiteral("while hidden")}});
    QTest::qWait(3 * LogView::FrameMs);
    EXPECT_EQ(counter.paints, 0);
    EXPECT_FALSE(view.IsCurrent());
    view.show();
    ASSERT_TRUE(WaitUntil([&] { return view.IsCurrent(); }));
    EXPECT_TRUE(view.IsAtBottom());
}

// A flood is shown a page at a time, a few pages a second, also while the log drops its oldest
// lines; once it is over, a line is shown as it comes again.
TEST(LogViewFrames, AFloodIsShownAPageAtATime) {
    ActivityLog log(nullptr, 8); // its count of lines stands still as it drops the oldest
    LogView view(&log);
    ASSERT_TRUE(ShowFrameView(view));
    PaintCounter counter(view.viewport());
    QElapsedTimer clock;
    clock.start();
    FloodFor(log, 1000, 5, QStringLiteral("flood"));
    ASSERT_TRUE(WaitUntil([&] { return view.IsCurrent(); }));
    EXPECT_LE(counter.paints, clock.elapsed() / LogView::FloodFrameMs + 3);
    EXPECT_TRUE(view.IsAtBottom());

    // The frame after the flood took in a line or two: lines are shown within a frame again.
    log.Append({{LogColour::Green, QStringLiteral("quiet")}});
    ASSERT_TRUE(WaitUntil([&] { return view.IsCurrent(); }));
    for (int i = 0; i < 5; ++i) {
        log.Append({{LogColour::Green, QStringLiteral("quiet")}});
        QTest::qWait(LogView::FloodFrameMs / 2);
        EXPECT_TRUE(view.IsCurrent()) << i;
    }
}

// Once the log is long, new lines leave the scroll bar's handle where it is: the bar is not
// repainted for them, yet it is whenever its handle moves or changes length.
TEST(LogViewFrames, TheScrollBarIsRepaintedWhenItsHandleChangesOnly) {
    ActivityLog log;
    LogView view(&log);
    ASSERT_TRUE(ShowFrameView(view));
    PaintCounter bar(view.verticalScrollBar());
    FloodFor(log, 100, 5, QStringLiteral("the first lines"));
    ASSERT_TRUE(WaitUntil([&] { return view.IsCurrent() && bar.paints > 0; })) << "the handle appeared";

    for (int i = 0; i < 20'000; ++i)
        log.Append({{LogColour::Green, QStringLiteral("a long log")}});
    ASSERT_TRUE(WaitUntil([&] { return view.IsCurrent(); }));
    QTest::qWait(3 * LogView::FrameMs);
    bar.paints = 0;
    FloodFor(log, 300, 5, QStringLiteral("flood"));
    ASSERT_TRUE(WaitUntil([&] { return view.IsCurrent(); }));
    QTest::qWait(3 * LogView::FrameMs);
    EXPECT_EQ(bar.paints, 0);
    EXPECT_TRUE(view.IsAtBottom());

    // The handle dragged to the top.
    QScrollBar* scrollBar = view.verticalScrollBar();
    QStyleOptionSlider option;
    option.initFrom(scrollBar);
    option.orientation = Qt::Vertical;
    option.minimum = scrollBar->minimum();
    option.maximum = scrollBar->maximum();
    option.sliderPosition = option.sliderValue = scrollBar->value();
    option.pageStep = scrollBar->pageStep();
    const QPoint handle = scrollBar->style()
                              ->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, scrollBar)
                              .center();
    QTest::mousePress(scrollBar, Qt::LeftButton, {}, handle);
    QTest::mouseMove(scrollBar, QPoint(handle.x(), 0));
    QTest::mouseRelease(scrollBar, Qt::LeftButton, {}, QPoint(handle.x(), 0));
    EXPECT_EQ(view.FirstVisibleRow(), 0);
    EXPECT_TRUE(WaitUntil([&] { return bar.paints > 0; })) << "the handle went to the top";
}

} // namespace
