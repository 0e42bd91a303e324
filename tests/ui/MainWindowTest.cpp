/*
 * Tests drive the main window the way an operator would, by loading profiles, clicking tabs and
 * menus, pressing keys and hovering, and then check the tabs, the stacked log and channel-list
 * views, the menus, the tray icon, the dialogs and the host's slots and activity logs. Slot 0
 * takes the startup log and the messages that belong to no profile, and each loaded profile takes
 * a slot from 1 up, with tab index i showing slot i+1. Some tests start a scripted chat server or
 * a silent TCP server so that Connect has something to reach. The reopen and look tests build a
 * new BotHost and MainWindow in nested scopes on one config file, so the next window reads what
 * the last one left when it closed.
 */
#include "UiFixture.h"

#include "support/FakeBattleNet.h"
#include "support/ScriptedChatServer.h"
#include "support/TestBot.h"

#include "bot/LogonScheduler.h"
#include "bot/StartupLog.h"
#include "profiles/IniFile.h"
#include "ui/LogView.h"
#include "ui/RosterView.h"
#include "ui/AboutDialog.h"
#include "ui/CommandsDialog.h"
#include "commands/CommandProcessor.h"
#include "commands/CommandTable.h"
#include "scripting/Script.h"
#include "scripting/ScriptHost.h"
#include "scripting/SlotScripts.h"
#include "sharing/SharedLists.h"
#include "ui/ProfileLoaderDialog.h"
#include "ui/ProfileSetupDialog.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTcpServer>
#include <QTest>
#include <QTableWidget>
#include <QToolTip>

#include <functional>

using namespace LogColour;

namespace {

// The slots whose log and channel list are on show.
std::pair<int, int> SlotsOnShow(MainWindow& window, BotHost& host) {
    // Takes the current page of each stacked widget and finds the slot whose activity log or
    // roster it shows by comparing pointers; if a page is not of the expected view type or no slot
    // matches, that half of the result stays -1.
    auto* logs = window.findChild<QStackedWidget*>("logViews");
    auto* rosters = window.findChild<QStackedWidget*>("rosterViews");
    auto* log = qobject_cast<LogView*>(logs->currentWidget());
    auto* roster = qobject_cast<RosterView*>(rosters->currentWidget());
    int logSlot = -1, rosterSlot = -1;
    // The bound is inclusive because the slots run from 0, the startup slot, through SlotCount, so
    // with two profiles loaded this checks slots 0, 1 and 2.
    for (int slot = 0; slot <= host.SlotCount(); ++slot) {
        if (log && log->Log() == &host.Slot(slot)->activityLog)
            logSlot = slot;
        if (roster && roster->Model() == &host.Slot(slot)->roster)
            rosterSlot = slot;
    }
    return {logSlot, rosterSlot};
}

// A main window that believes the desktop has a tray.
class TrayWindow : public MainWindow {
public:
    using MainWindow::MainWindow;

protected:
    // Always answering true makes MainWindow take its tray path on the offscreen desktop, which
    // has no tray of its own.
    bool TrayAvailable() const override { return true; }
};

} // namespace

TEST_F(UiTest, StartupLinesGoToSlotZeroWhichShowsWithoutTabs) {
    // The news address is port 1 on the local machine, and the test waits up to ten seconds for
    // the log to finish; the expected log is the welcome line, a blank, the news heading and a
    // blank, with no news items.
    StartupLog startup(host, QUrl("http://127.0.0.1:1/"), 2000);
    startup.Start();
    ASSERT_TRUE(WaitUntil([&] { return startup.IsFinished(); }, 10000));

    const ActivityLog& log = host.Slot(0)->activityLog;
    EXPECT_EQ(LogTexts(log), QStringList({QString("(BOT) Welcome to Halcyon v%1!").arg(AboutDialog::Version),
                                          "", "(BOT) Halcyon News:", ""}));
    // value(0) yields a default run instead of failing when a row has no runs; rows 0 and 2 are
    // the welcome line and the news heading.
    EXPECT_EQ(log.RowRuns(0).value(0).colour, Green);
    EXPECT_EQ(log.RowRuns(2).value(0).colour, Cyan);
    for (int row = 0; row < log.rowCount(); ++row)
        EXPECT_TRUE(log.RowTimeStamp(row).startsWith('(')) << row;
    // With no profile loaded, slot 0 is on show in both the log and the channel list.
    EXPECT_EQ(SlotsOnShow(window, host), std::make_pair(0, 0));
}

TEST_F(UiTest, MenuItemsWithoutAProfileExplainInTheStartupLog) {
    // Each menu action is fired with no profile loaded; a null line means the action must write
    // nothing at all.
    const struct {
        const char* action;
        const char* line; // nullptr: nothing written
    } cases[] = {
        {"connectAction", "(BOT) Load a profile before you attempt to connect!"},
        {"setupAction", "(BOT) You must load a profile before loading the setup menu."},
        {"disconnectAction", nullptr},
    };
    const ActivityLog& log = host.Slot(0)->activityLog;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        // Counting rows before each trigger lets each case check only the row that its own action
        // adds.
        const int before = log.rowCount();
        Trigger(c.action);
        if (!c.line) {
            EXPECT_EQ(log.rowCount(), before);
            continue;
        }
        ASSERT_EQ(log.rowCount(), before + 1);
        const QList<ActivityLog::Run> runs = log.RowRuns(before);
        ASSERT_EQ(runs.size(), 1);
        EXPECT_EQ(runs[0].colour, Red);
        EXPECT_EQ(runs[0].text, QString::fromLatin1(c.line));
    }
    // The setup action only explains itself, so the dialog stays closed and no slot is created.
    EXPECT_FALSE(Window<ProfileSetupDialog>()->isVisible());
    EXPECT_EQ(host.SlotCount(), 0);
}

TEST_F(UiTest, TabsFollowTheLoadedProfilesAndAClickRereadsTheProfile) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* tabs = Find<QTabBar>("profileTabs");
    ASSERT_TRUE(tabs);

    // CreateAndLoad returns the new slot, so the first profile takes slot 1 and the second takes
    // slot 2.
    ASSERT_EQ(CreateAndLoad("alpha"), 1);
    ASSERT_EQ(CreateAndLoad("beta"), 2);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), "alpha");
    EXPECT_EQ(tabs->tabText(1), "beta");
    // Each tab was selected as it came.
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(window.SelectedSlot(), 2);
    EXPECT_EQ(SlotsOnShow(window, host), std::make_pair(2, 2));

    // The spy records each ProfileSettingsRead together with its slot, so each click can be
    // checked to reread exactly once, and the reread slot is the one that was clicked.
    QSignalSpy reads(&host, &BotHost::ProfileSettingsRead);
    // Index 1 comes twice so that the second click lands on the tab that is already selected,
    // which must still reread.
    for (int index : {1, 1, 0}) { // also a click on the tab already selected
        SCOPED_TRACE(index);
        reads.clear();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
        EXPECT_EQ(tabs->currentIndex(), index);
        // Tab index 1 shows slot 2, so both views must move to index + 1.
        EXPECT_EQ(SlotsOnShow(window, host), std::make_pair(index + 1, index + 1));
        ASSERT_EQ(reads.count(), 1);
        EXPECT_EQ(reads[0][0].toInt(), index + 1);
    }
}

TEST_F(UiTest, TabKeysSelectAndRereadLikeAClick) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* tabs = Find<QTabBar>("profileTabs");
    auto* send = Find<QLineEdit>("inputLine");
    ASSERT_TRUE(tabs && send);
    for (const char* name : {"alpha", "beta", "gamma"})
        CreateAndLoad(name);
    send->setFocus();

    // Each press gives the slot that must be selected after it and read once; the run starts on
    // gamma, the third tab.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int slot; // selected afterwards
    } presses[] = {
        // The tab of the profile loaded last is on show.
        {Qt::Key_Tab, Qt::ControlModifier, 1}, // wraps around
        {Qt::Key_Tab, Qt::ControlModifier, 2},
        {Qt::Key_Tab, Qt::ControlModifier, 3},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 2},
        {Qt::Key_PageUp, Qt::ControlModifier, 1},
        {Qt::Key_PageDown, Qt::ControlModifier, 2},
        {Qt::Key_1, Qt::AltModifier, 1},
        {Qt::Key_1, Qt::AltModifier, 1}, // the tab already selected is read again
        {Qt::Key_3, Qt::AltModifier, 3},
    };
    QSignalSpy reads(&host, &BotHost::ProfileSettingsRead);
    for (const auto& press : presses) {
        // The trace names the chord, such as "Ctrl+Tab", so a failure shows which key press it
        // came from.
        SCOPED_TRACE(QKeySequence(press.key | press.modifiers).toString().toStdString());
        reads.clear();
        QTest::keyClick(send, press.key, press.modifiers);
        EXPECT_EQ(window.SelectedSlot(), press.slot);
        EXPECT_EQ(tabs->currentIndex(), press.slot - 1);
        EXPECT_EQ(SlotsOnShow(window, host), std::make_pair(press.slot, press.slot));
        ASSERT_EQ(reads.count(), 1);
        EXPECT_EQ(reads[0][0].toInt(), press.slot);
    }
    reads.clear();
    // With only three tabs, Alt+9 changes nothing and triggers no reread.
    QTest::keyClick(send, Qt::Key_9, Qt::AltModifier); // no ninth tab
    EXPECT_EQ(window.SelectedSlot(), 3);
    EXPECT_EQ(reads.count(), 0);
    EXPECT_EQ(send->text(), "") << "the keys typed nothing";
}

TEST_F(UiTest, ARightClickOnATabChangesNeitherTheViewsNorWhatTheMenusActOn) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* tabs = Find<QTabBar>("profileTabs");
    ASSERT_EQ(CreateAndLoad("alpha"), 1);
    ASSERT_EQ(CreateAndLoad("beta"), 2);
    // The profile loaded last is on show.
    QSignalSpy reads(&host, &BotHost::ProfileSettingsRead);
    // Tab 1 (beta) is selected, and right and middle clicks on tab 0 must neither select it nor
    // reread it.
    QTest::mouseClick(tabs, Qt::RightButton, {}, tabs->tabRect(0).center());
    QTest::mouseClick(tabs, Qt::MiddleButton, {}, tabs->tabRect(0).center());
    EXPECT_EQ(reads.count(), 0);
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(window.SelectedSlot(), 2);
    EXPECT_EQ(SlotsOnShow(window, host), std::make_pair(2, 2));

    // The menus act on the slot on show.
    ASSERT_TRUE(WriteIniValue("Login", "Server", "127.0.0.1:1", Settings("beta")));
    // Alpha and beta stay loaded, and Connect must start on slot 2, the slot on show, and not on
    // slot 1, which was right-clicked.
    Trigger("connectAction");
    EXPECT_TRUE(LogTexts(host.Slot(2)->activityLog).contains("(2) Connecting..."));
    EXPECT_FALSE(LogTexts(host.Slot(1)->activityLog).contains("(1) Connecting..."));
    // Ends the connection attempt that Connect started on slot 2.
    Trigger("disconnectAction");
}

TEST_F(UiTest, ProfileThatFailsToLoadShowsTheError) {
    window.show();
    ASSERT_EQ(CreateAndLoad("broken"), 1);
    // The bad value is written after the load, so only the reread caused by the click below meets
    // it.
    ASSERT_TRUE(WriteIniValue("Settings", "Queue Wait", "soon", Settings("broken")));
    auto* tabs = Find<QTabBar>("profileTabs");
    ASSERT_TRUE(tabs);
    // Clicking the tab that is already selected still rereads the profile, as the tab tests above
    // show.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    // The same reason appears in the message box and in slot 1's log line.
    const QString why =
        "Settings/Queue Wait is empty or a number of milliseconds from 0 to 65535, not \"soon\".";
    // The expected text is the box's title and its text joined by '|'.
    EXPECT_EQ(TakeMessageBox(),
              "Halcyon Error|There was an error loading your profile settings.  This may of "
              "been caused by an invalid or empty variable.\n\n" +
                  why);
    EXPECT_TRUE(
        LogTexts(host.Slot(1)->activityLog).contains("(1) The profile's settings could not be used: " + why));
}

TEST_F(UiTest, MenusHoldTheirItemsWithMnemonics) {
    // A null menu means the item sits on the menu bar itself.
    const struct {
        const char* menu; // nullptr: on the menu bar itself
        const char* name;
        const char* text;
    } items[] = {
        {"botMenu", "connectAction", "&Connect"},        {"botMenu", "disconnectAction", "&Disconnect"},
        {"profilesMenu", "loaderAction", "Profile &Loader"}, {"profilesMenu", "setupAction", "Profile &Setup"},
        {"profilesMenu", "reopenAction", "&Reopen profiles at start"},
        {"botMenu", "trayAction", "Hide to &Tray"},     {"helpMenu", "aboutAction", "&About Halcyon"},
        {"helpMenu", "commandsAction", "&Commands"},
    };
    auto* bar = window.menuBar();
    for (const auto& item : items) {
        SCOPED_TRACE(item.name);
        QAction* action = Find<QAction>(item.name);
        ASSERT_TRUE(action);
        EXPECT_EQ(action->text(), item.text);
        // The static_cast gives the two branches of the conditional one type, QWidget*.
        QWidget* holder = item.menu ? static_cast<QWidget*>(Find<QMenu>(item.menu)) : bar;
        ASSERT_TRUE(holder);
        EXPECT_TRUE(holder->actions().contains(action));
    }
    EXPECT_EQ(Find<QMenu>("botMenu")->title(), "&Bot");
    EXPECT_EQ(Find<QMenu>("profilesMenu")->title(), "&Profiles");
}

// Without a tray a hidden window could not be brought back: the item is there, off, and says why.
// Resting the pointer on a tab says whether its profile's lists are a shared set, and whether the
// set can be reached.
TEST_F(UiTest, ATabSaysWhereItsProfilesListsAre) {
    // The host keeps only a pointer to this local object, which is why sharing is detached at the
    // end of the test.
    SharedLists shared(host);
    host.SetListSharing(&shared);
    QFile connections(QDir(folder.path()).filePath("connections.ini"));
    ASSERT_TRUE(connections.open(QIODevice::WriteOnly));
    // The set "clan" names a host path inside the temporary folder that holds no server, so the
    // set can never be reached.
    connections.write("[clan]\nHost=" + QFile::encodeName(folder.path()) + "/no-server\nDatabase=d\nUser=u\nSet=clan\n");
    connections.close();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QString error;
    CreateProfile(folder.path(), "alpha", &error);
    // The setting is written before the load so that alpha starts out tied to the set.
    ASSERT_TRUE(WriteIniValue("Settings", "Shared Lists", "clan", SettingsFile(folder.path(), "alpha")));
    ASSERT_EQ(LoadNewProfile(host, "alpha"), 1);
    ASSERT_EQ(CreateAndLoad("beta"), 2);
    auto* tabs = Find<QTabBar>("profileTabs");
    // Hides any tooltip and waits for it to go, so the text read next can only come from this
    // event; it then sends a synthetic ToolTip help event to the centre of the tab and returns the
    // tip's text, or an empty string if no tip appears.
    const auto hover = [&](int index) {
        QToolTip::hideText();
        EXPECT_TRUE(WaitUntil([] { return !QToolTip::isVisible(); }));
        const QPoint at = tabs->tabRect(index).center();
        QHelpEvent event(QEvent::ToolTip, at, tabs->mapToGlobal(at));
        QCoreApplication::sendEvent(tabs, &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // The set's name shows first, and the "unreachable since" wording can take up to fifteen
    // seconds to appear, once the attempt to reach the set has failed.
    EXPECT_TRUE(WaitUntil([&] { return hover(0).contains("Lists: the set \"clan\""); })) << hover(0).toStdString();
    EXPECT_TRUE(WaitUntil([&] { return hover(0).contains("unreachable since"); }, 15000)) << hover(0).toStdString();
    EXPECT_TRUE(hover(1).contains("Lists: the profile's files.")) << hover(1).toStdString();
    QToolTip::hideText();
    // Detaches the sharing before `shared` is destroyed at the end of the test, while the
    // fixture's host lives on.
    host.SetListSharing(nullptr);
}

TEST_F(UiTest, WithoutATrayTheTrayItemIsOffAndSaysWhy) {
    // This assertion is a precondition: the test only means anything on a desktop without a tray.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "the offscreen desktop has no tray";
    window.show();
    auto* tray = Find<QAction>("trayAction");
    EXPECT_FALSE(tray->isEnabled());
    EXPECT_EQ(tray->toolTip(), "This desktop shows no tray icons.");
    // Without a tray, asking to go to the tray minimises the window and leaves it visible.
    window.ToTray();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isMinimized());
}

// Builds its own host and TrayWindow in a temporary folder, so the window really takes the tray
// path.
TEST(TrayTest, TrayHidesTheWindowAndItsIconBringsItBack) {
    QTemporaryDir folder;
    BotHost host(folder.path());
    TrayWindow window(host);
    window.show();
    auto* tray = window.findChild<QSystemTrayIcon*>();
    ASSERT_TRUE(tray);

    window.findChild<QAction*>("trayAction")->trigger();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(tray->isVisible());
    EXPECT_EQ(tray->toolTip(), "Halcyon");

    // Emitting activated stands for a click on the icon, and the click must show the window again,
    // not minimised, and hide the icon.
    emit tray->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMinimized());
    EXPECT_FALSE(tray->isVisible());
}

TEST_F(UiTest, ClosingTheMainWindowClosesTheOthers) {
    window.show();
    Trigger("loaderAction");
    Trigger("aboutAction");
    auto* loader = Window<ProfileLoaderDialog>();
    auto* about = Window<AboutDialog>();
    ASSERT_TRUE(loader->isVisible());
    ASSERT_TRUE(about->isVisible());
    EXPECT_EQ(about->windowTitle(), "About Halcyon");

    // Closing the main window must also close the loader and the About dialog it opened.
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(loader->isVisible());
    EXPECT_FALSE(about->isVisible());
}

TEST_F(UiTest, QuitRequestClosesTheWindow) {
    window.show();
    // The host's quit request on its own is enough to close the window.
    emit host.QuitRequested();
    EXPECT_FALSE(window.isVisible());
}

TEST_F(UiTest, CtrlFFindsInTheShownLogAndEscapeClosesTheBar) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* send = Find<QLineEdit>("inputLine");
    auto* bar = Find<QWidget>("FindBar");
    auto* view = qobject_cast<LogView*>(Find<QStackedWidget>("logViews")->currentWidget());
    ASSERT_TRUE(send && bar && view);
    // Matches at rows 10, 200 and 390, with far more rows than the view shows.
    for (int row = 0; row < 400; ++row)
        host.WriteLog(0, {{White, row % 190 == 10 ? QStringLiteral("Needle %1").arg(row) : QStringLiteral("hay")}});
    // Waits until the view holds all 400 rows, then scrolls to the top so that every match needs a
    // scroll to be seen.
    ASSERT_TRUE(WaitUntil([&] { return view->IsCurrent(); }));
    view->verticalScrollBar()->setValue(0);
    send->setFocus();
    EXPECT_FALSE(bar->isVisible());

    // Ctrl+F is pressed while the input line has focus, and the find bar must open and take the
    // focus.
    QTest::keyClick(send, Qt::Key_F, Qt::ControlModifier);
    auto* text = Find<QLineEdit>("findText");
    ASSERT_TRUE(bar->isVisible());
    ASSERT_TRUE(text->hasFocus());
    // "NEEDLE" finds rows written as "Needle", so the search ignores case.
    QTest::keyClicks(text, "NEEDLE");
    EXPECT_EQ(send->text(), "") << "typed into the find bar only";

    // Matches sit at rows 10, 200 and 390, since row % 190 == 10 only there. Return steps forward
    // and wraps from 390 to 10; Shift+Return steps back and wraps from 10 to 390.
    const struct {
        Qt::KeyboardModifiers modifiers;
        int row;
    } presses[] = {{Qt::NoModifier, 10}, {Qt::NoModifier, 200}, {Qt::NoModifier, 390},
                   {Qt::NoModifier, 10}, {Qt::ShiftModifier, 390}, {Qt::ShiftModifier, 200}};
    for (const auto& press : presses) {
        SCOPED_TRACE(press.row);
        QTest::keyClick(text, Qt::Key_Return, press.modifiers);
        EXPECT_EQ(view->MatchRow(), press.row);
        // Each match must be scrolled into the visible rows, [FirstVisibleRow, FirstVisibleRow +
        // RowsInSight).
        EXPECT_GE(press.row, view->FirstVisibleRow()) << "in sight";
        EXPECT_LT(press.row, view->FirstVisibleRow() + view->RowsInSight());
    }
    EXPECT_EQ(Find<QLabel>("foundLabel")->text(), "");

    // Selecting all first makes the typing replace "NEEDLE" instead of adding to it.
    text->selectAll();
    QTest::keyClicks(text, "absent");
    QTest::keyClick(text, Qt::Key_Return);
    // With no match, MatchRow is -1 and the label says so.
    EXPECT_EQ(view->MatchRow(), -1);
    EXPECT_EQ(Find<QLabel>("foundLabel")->text(), "Not found");

    // Escape hides the bar and gives the focus back to the input line.
    QTest::keyClick(text, Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(send->hasFocus());

    // Opened again, the last text is there, selected, to be typed over.
    QTest::keyClick(send, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(text->selectedText(), "absent");
}

// Help > Commands lists every command; typing in the filter keeps the rows that hold the text.
TEST_F(UiTest, TheCommandsWindowListsAndFiltersTheCommands) {
    Trigger("commandsAction");
    auto* commands = Window<CommandsDialog>();
    ASSERT_TRUE(commands && commands->isVisible());
    auto* list = Find<QTableWidget>("commandList", commands);
    auto* filter = Find<QLineEdit>("commandFilter", commands);
    ASSERT_TRUE(list && filter);
    // There is one row for each entry of the command table before any filter is applied.
    ASSERT_EQ(list->rowCount(), int(CommandTable().size()));
    // Collects the column-0 names of the rows the filter has left visible, in table order.
    auto shown = [&] {
        QStringList names;
        for (int row = 0; row < list->rowCount(); ++row)
            if (!list->isRowHidden(row))
                names << list->item(row, 0)->text();
        return names;
    };
    QTest::mouseClick(filter, Qt::LeftButton);
    // Case is ignored, so "IPBAN" keeps ipban and unipban.
    QTest::keyClicks(filter, "IPBAN");
    EXPECT_EQ(shown(), (QStringList{"ipban", "unipban"}));
    // Ctrl+A selects the old filter text so that "mass" replaces it.
    QTest::keyClick(filter, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(filter, "mass");
    EXPECT_EQ(shown(), QStringList{"loadban"}) << "descriptions are searched too";
    // Column 0 holds the name, and columns 1 and 2 of the same row hold the values checked for
    // kick.
    const QList<QTableWidgetItem*> kick = list->findItems("kick", Qt::MatchExactly);
    ASSERT_EQ(kick.size(), 1);
    EXPECT_EQ(list->item(kick[0]->row(), 1)->text(), "60");
    EXPECT_EQ(list->item(kick[0]->row(), 2)->text(), "kick <name> [reason]");
}

// However narrow the window, every description can be read whole: it wraps in its row, which grows to
// hold it, no word of it is cut, and it is the tip of its row.
TEST_F(UiTest, TheCommandsWindowShowsEachDescriptionWhole) {
    Trigger("commandsAction");
    auto* commands = Window<CommandsDialog>();
    ASSERT_TRUE(commands && QTest::qWaitForWindowExposed(commands));
    auto* list = Find<QTableWidget>("commandList", commands);
    ASSERT_TRUE(list);
    // Picks the entry with the longest description by byte length; on a tie the first such entry
    // stays.
    const CommandEntry* longest = &CommandTable()[0];
    for (const CommandEntry& entry : CommandTable())
        if (qstrlen(entry.description) > qstrlen(longest->description))
            longest = &entry;
    const QString description = QLatin1String(longest->description);
    const QList<QTableWidgetItem*> found = list->findItems(description, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    QTableWidgetItem* cell = found[0];
    const QFontMetrics metrics(list->font());
    int widestWord = 0;
    // The widest single word sets the narrowest width at which the text can wrap without cutting a
    // word.
    for (const QString& word : description.split(' '))
        widestWord = qMax(widestWord, metrics.horizontalAdvance(word));
    // Takes the style's focus-frame margin plus one pixel on each side away from the cell width to
    // estimate the width that is left for the text.
    const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;

    // 200 is narrower than the window lets itself be made.
    for (int width : {760, 520, 200}) {
        SCOPED_TRACE(width);
        commands->resize(width, 480);
        // The lambdas read the cell again on each call, because the resize and the relayout change
        // its rectangle.
        auto textWidth = [&] { return list->visualItemRect(cell).width() - 2 * margin; };
        auto needed = [&] {
            // Gives the height that the word-wrapped text needs at the current text width; 10000
            // only leaves the height open.
            return metrics.boundingRect(QRect(0, 0, textWidth(), 10000), Qt::TextWordWrap, description).height();
        };
        // The rows are measured again once the columns have taken the new width.
        EXPECT_TRUE(WaitUntil([&] { return list->visualItemRect(cell).height() >= needed(); }))
            << "tall enough for every wrapped line";
        EXPECT_GE(textWidth(), widestWord) << "wide enough for every word";
        // Scrolls to the cell first so that its right edge is measured in the viewport's
        // coordinates.
        list->scrollToItem(cell);
        EXPECT_LE(list->visualItemRect(cell).right(), list->viewport()->width()) << "nothing beyond the right edge";
        if (width == 200) {
            // At 200 the text needs more than one line, so this width really tests the wrapping.
            EXPECT_GT(needed(), metrics.height()) << "narrow enough to wrap";
        }

        // What the pointer resting on the row's first cell shows.
        QToolTip::hideText();
        ASSERT_TRUE(WaitUntil([] { return !QToolTip::isVisible(); }));
        const QPoint at = list->visualItemRect(list->item(cell->row(), 0)).center();
        QHelpEvent hover(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(list->viewport(), &hover);
        ASSERT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(QToolTip::text(), description);
    }
    QToolTip::hideText();
}

// About has a Close button, the default, and Escape closes it too.
// Bot > Scripts lists the selected profile's scripts with their state and steers them; Help >
// Commands lists their commands with the script's name.
TEST_F(UiTest, TheBotMenuListsTheScriptsAndHelpTheirCommands) {
    // The processor and the script host live in the test, and AttachScripts ties them to the
    // window's menus and its commands list.
    CommandProcessor processor(host);
    ScriptHost scripts(host, processor);
    window.AttachScripts(scripts);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QString error;
    ASSERT_EQ(CreateProfile(folder.path(), "alpha", &error), "alpha");
    const QString scriptsFolder = ProfileFile(folder.path(), "alpha", "Scripts");
    ASSERT_TRUE(QDir().mkpath(scriptsFolder));
    QFile file(QDir(scriptsFolder).filePath("rules.lua"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The script registers one command, "rules", whose description appears later in the commands
    // list.
    file.write("bot.command{name = 'rules', level = 0, description = 'Says the rules.', run = function() return 'be nice' end}");
    file.close();
    ASSERT_EQ(LoadNewProfile(host, "alpha"), 1);
    // The scripts load after the profile does, so the test waits until slot 1 has at least one
    // script.
    ASSERT_TRUE(WaitUntil([&] { return scripts.Of(1) && !scripts.Of(1)->Scripts().empty(); }));

    // Bot, then Scripts, then the script's own menu: one click each, as the operator goes.
    auto* bot = window.findChild<QMenu*>("botMenu");
    auto* scriptsMenu = window.findChild<QMenu*>("scriptsMenu");
    ASSERT_TRUE(bot && scriptsMenu);
    // Clicks an item in an open menu and waits until the item's submenu shows.
    auto open = [&](QMenu* menu, QAction* item) {
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        return WaitUntil([&] { return item->menu()->isVisible(); });
    };
    QMenuBar* bar = window.menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(bot->menuAction()).center());
    ASSERT_TRUE(WaitUntil([&] { return bot->isVisible(); }));
    ASSERT_TRUE(open(bot, scriptsMenu->menuAction()));
    QStringList shown;
    for (QAction* a : scriptsMenu->actions())
        shown << a->text().remove('&');
    // The expected items are the script with its state, a separator whose text is empty, and the
    // folder item; mnemonic ampersands are removed before the texts are compared.
    EXPECT_EQ(shown, (QStringList{"rules.lua (running)", "", "Open Scripts Folder"}));
    QAction* rules = scriptsMenu->actions().value(0);
    ASSERT_TRUE(rules && open(scriptsMenu, rules));
    // The second action of the script's own menu must be Switch Off.
    QAction* off = rules->menu()->actions().value(1);
    ASSERT_TRUE(off && off->text().remove('&') == "Switch Off");
    QTest::mouseClick(rules->menu(), Qt::LeftButton, {}, rules->menu()->actionGeometry(off).center());
    EXPECT_EQ(scripts.Of(1)->Scripts()[0]->CurrentState(), Script::State::Off);
    EXPECT_TRUE(LogTexts(host.Slot(1)->activityLog).contains("(1) Script rules.lua is switched off: by command"));

    // Reloading the script brings its command back into the table, since switching it off was the
    // last step above.
    scripts.Reload(1, "rules");
    Trigger("commandsAction");
    auto* commands = Window<CommandsDialog>();
    ASSERT_TRUE(commands);
    auto* list = Find<QTableWidget>("commandList", commands);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->findItems("Says the rules. [script rules.lua]", Qt::MatchExactly).size(), 1);
    // There is one extra row, the script's command, marked with the script's name.
    EXPECT_EQ(list->rowCount(), int(CommandTable().size()) + 1);
}

TEST_F(UiTest, AboutClosesWithItsButtonOrEscape) {
    Trigger("aboutAction");
    auto* about = Window<AboutDialog>();
    ASSERT_TRUE(about);
    // The checks below wait for the dialog to be the active window before any key or click is sent
    // to it.
    auto active = [about] { return QApplication::activeWindow() == about; };
    ASSERT_TRUE(WaitUntil(active));
    auto* close = Find<QPushButton>("closeButton", about);
    ASSERT_TRUE(close);
    EXPECT_EQ(close->text().remove('&'), "Close");
    EXPECT_TRUE(close->isDefault());
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(about->isVisible());

    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        Trigger("aboutAction");
        ASSERT_TRUE(WaitUntil(active));
        // Given no widget, QTest sends the key to the widget that has focus, which is why the wait
        // above must finish first. Escape closes the dialog, and Return presses the default Close
        // button.
        QTest::keyClick(static_cast<QWidget*>(nullptr), key);
        EXPECT_FALSE(about->isVisible()) << key;
    }
}

namespace {

// A scripted server that answers like the real service, with the bot's account on it.
struct ChatService {
    // server is declared before bnet, so it is already constructed when bnet takes its address.
    ChatService() { bnet.AddAccount("HalcyonBot", "Secret1"); }
    ScriptedChatServer server;
    FakeBattleNet bnet{&server};
};

} // namespace

// Two bots, each on its own server, connected and disconnected from the menus: every step shows on
// the tabs (icon and tooltip), in the title and in the tray's tooltip.
TEST_F(UiTest, TabsTitleAndTrayShowWhereEachBotStands) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* tabs = Find<QTabBar>("profileTabs");
    // A tray icon object exists even on the offscreen desktop, and its tooltip is checked even
    // though it is never shown.
    auto* tray = window.findChild<QSystemTrayIcon*>();
    ASSERT_TRUE(tabs && tray);
    EXPECT_EQ(window.windowTitle(), "Halcyon");
    EXPECT_EQ(tray->toolTip(), "Halcyon");

    ChatService services[2];
    ASSERT_EQ(CreateAndLoad("alpha"), 1);
    // The tray's tooltip counts the loaded bots and how many of them are in their channel.
    EXPECT_EQ(tray->toolTip(), "Halcyon: 0 of 1 bot in its channel");
    ASSERT_EQ(CreateAndLoad("beta"), 2);
    EXPECT_TRUE(PointProfileAt(Settings("alpha"), services[0].server.Address()));
    EXPECT_TRUE(PointProfileAt(Settings("beta"), services[1].server.Address()));
    // beta, loaded last, is on show: the operator picks alpha.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    ASSERT_EQ(window.SelectedSlot(), 1);

    // What each tab showed at each change of its slot's status, and the icon of each state.
    QStringList shown[2];
    // Maps each state, taken from the text of a tooltip before its first ':', to the icon last
    // seen with it.
    QHash<QString, QImage> icons;
    // Records the tab's tooltip for the slot and checks that a state always shows the same icon;
    // "In channel: Op Halcyon" is recorded under "In channel", and "Offline" has no ':' and is
    // kept whole.
    auto look = [&](int slot) {
        const QString tip = tabs->tabToolTip(slot - 1);
        shown[slot - 1] << tip;
        const QString state = tip.section(':', 0, 0);
        const QImage icon = tabs->tabIcon(slot - 1).pixmap(16).toImage();
        if (icons.contains(state)) {
            EXPECT_EQ(icons[state], icon) << state.toStdString();
        }
        icons.insert(state, icon);
    };
    look(1);
    look(2);
    // Calls look on every state change of a slot from here on; window is the context object of the
    // connection.
    QObject::connect(&host, &BotHost::SlotStateChanged, &window, look);

    // Each step gives the slot whose tooltips change, every tooltip that slot must pass through,
    // and the title and tray tooltip once the step ends; picking beta changes no status, so its
    // list is empty.
    const struct {
        const char* step;
        std::function<void()> act;
        int slot;                 // whose status changes
        QStringList passes;       // its tab's tooltips, the last one the step ends in
        const char* title;
        const char* tray;
    } steps[] = {
        {"alpha connects", [&] { Trigger("connectAction"); }, 1,
         {"Connecting...", "Logged on, not in a channel", "In channel: Op Halcyon"},
         "Halcyon - alpha - Op Halcyon", "Halcyon: 1 of 2 bots in their channels"},
        {"beta is picked", [&] { QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center()); }, 2,
         {}, "Halcyon - beta", "Halcyon: 1 of 2 bots in their channels"},
        {"beta connects", [&] { Trigger("connectAction"); }, 2,
         {"Connecting...", "Logged on, not in a channel", "In channel: Op Halcyon"},
         "Halcyon - beta - Op Halcyon", "Halcyon: 2 of 2 bots in their channels"},
        {"beta is disconnected", [&] { Trigger("disconnectAction"); }, 2, {"Offline"}, "Halcyon - beta",
         "Halcyon: 1 of 2 bots in their channels"},
        {"alpha's server ends it", [&] { services[0].server.CloseClient(); }, 1,
         {"Error: Disconnected by the server."}, "Halcyon - beta", "Halcyon: 0 of 2 bots in their channels"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        shown[0].clear();
        shown[1].clear();
        step.act();
        QStringList& tips = shown[step.slot - 1];
        // Waits until the slot has recorded as many tooltips as the step expects, then checks that
        // the list matches exactly.
        ASSERT_TRUE(WaitUntil([&] { return tips.size() >= step.passes.size(); })) << tips.join('|').toStdString();
        EXPECT_EQ(tips, step.passes);
        // 2 - slot is the index of the other tab: slot 1 gives index 1, and slot 2 gives index 0.
        EXPECT_TRUE(shown[2 - step.slot].isEmpty()) << "the other tab stays as it was";
        EXPECT_EQ(window.windowTitle(), step.title);
        EXPECT_EQ(tray->toolTip(), step.tray);
    }
    // Every state key seen, the two first looks included, must come to five, with no two icons the
    // same.
    EXPECT_EQ(icons.size(), 5) << QStringList(icons.keys()).join('|').toStdString();
    const QList<QImage> distinct = icons.values();
    for (int i = 0; i < distinct.size(); ++i)
        for (int j = 0; j < i; ++j)
            EXPECT_NE(distinct[i], distinct[j]) << "each state has an icon of its own";

    // Channel lists hold users only while their bot is in the channel.
    EXPECT_EQ(host.Slot(1)->roster.rowCount(), 0);
    EXPECT_EQ(host.Slot(2)->roster.rowCount(), 0);
}

// The bot's own row, as the service lists it when the bot enters and then makes it the operator.
TEST_F(UiTest, TheChannelListShowsTheOperatorAndTheProductOfEachUser) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ChatService service;
    // The service lists one other user, ann, in the channel.
    service.bnet.channelUsers = {{"ann", "PXES 0 0", 0, 31}};
    ASSERT_EQ(CreateAndLoad("alpha"), 1);
    EXPECT_TRUE(PointProfileAt(Settings("alpha"), service.server.Address()));
    Trigger("connectAction");
    // Two rows means the bot itself and ann.
    ASSERT_TRUE(WaitUntil([&] { return host.Slot(1)->roster.rowCount() == 2; }));
    KeepAliveBarrier(service.server);
    auto* view = qobject_cast<RosterView*>(Find<QStackedWidget>("rosterViews")->currentWidget());
    ASSERT_TRUE(view);
    ASSERT_TRUE(WaitUntil([&] { return view->IsCurrent(); }));
    // Hovers the middle of row 0, the bot, and then the middle of row 1, ann.
    const int line = view->RowHeight();
    EXPECT_EQ(HoverText(*view, QPoint(5, line / 2)), "HalcyonBot\nChannel operator\nStarCraft (STAR)");
    EXPECT_EQ(HoverText(*view, QPoint(5, line + line / 2)), "ann\nStarCraft: Brood War (SEXP)");
}

namespace {

// Clicks an item of a menu of the menu bar, as the operator does.
void ClickMenuItem(MainWindow& window, const char* menuName, const char* itemName) {
    // Opens the menu from the menu bar and then clicks the item; because it waits for the menu to
    // close, the action has run before the function returns.
    auto* menu = window.findChild<QMenu*>(menuName);
    auto* item = window.findChild<QAction*>(itemName);
    ASSERT_TRUE(menu && item);
    QMenuBar* bar = window.menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    ASSERT_TRUE(WaitUntil([&] { return menu->isVisible(); }));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    ASSERT_TRUE(WaitUntil([&] { return !menu->isVisible(); }));
}

// Returns the texts of the tabs, in tab order.
QStringList TabTexts(MainWindow& window) {
    auto* tabs = window.findChild<QTabBar*>("profileTabs");
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i)
        texts << tabs->tabText(i);
    return texts;
}

} // namespace

// Three runs of the window on one program folder and one configuration: the second reopens what
// the first had loaded and connects what was connected, skipping what it cannot load; the third,
// with the setting turned off, opens nothing.
TEST(ReopenTest, AWindowOpensTheProfilesOfTheLastOneUnlessTurnedOff) {
    QTemporaryDir folder;
    // The three runs share this config file, which carries the list of profiles and the setting
    // from one window to the next.
    const QString config = folder.filePath("config/Halcyon.ini");
    ChatService service;
    for (const QByteArray name : {"alpha", "beta", "gone", "held"}) {
        QString error;
        ASSERT_EQ(CreateProfile(folder.path(), name, &error), name) << error.toStdString();
    }
    // Only beta points at the chat service, so it is the only profile that can get into its
    // channel.
    EXPECT_TRUE(PointProfileAt(SettingsFile(folder.path(), "beta"), service.server.Address()));

    {
        BotHost host(folder.path());
        MainWindow window(host, config);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Reopening is on when the config holds no setting for it.
        EXPECT_TRUE(window.findChild<QAction*>("reopenAction")->isChecked()) << "on by default";
        // The load order decides the slots, held 1, beta 2, alpha 3 and gone 4, and the order in
        // which they are reopened.
        for (const char* name : {"held", "beta", "alpha", "gone"})
            ASSERT_GT(LoadNewProfile(host, name), 0);
        auto* tabs = window.findChild<QTabBar*>("profileTabs");
        // Tab index 1 is beta, slot 2, so Connect acts on beta.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        window.findChild<QAction*>("connectAction")->trigger();
        ASSERT_TRUE(WaitUntil([&] { return host.Slot(2)->status.state == SlotState::InChannel; }));
        window.close();
    }
    // Removing gone's folder and marker leaves nothing to load under that name.
    ASSERT_TRUE(QDir(ProfileFolder(folder.path(), "gone")).removeRecursively());
    ASSERT_TRUE(QFile::remove(ProfileMarker(folder.path(), "gone")));

    {
        // Loading held into another host first leaves it in use when the window below tries to
        // reopen it.
        BotHost otherProgram(folder.path());
        ASSERT_EQ(LoadNewProfile(otherProgram, "held"), 1);
        BotHost host(folder.path());
        MainWindow window(host, config);
        window.ReopenProfiles();
        // The reopened profiles keep their saved order, beta before alpha, with held and gone left
        // out.
        EXPECT_EQ(TabTexts(window), (QStringList{"beta", "alpha"}));
        // Slot 0 holds one refusal for each profile that was skipped, in saved order.
        const QStringList refused = LogTexts(host.Slot(0)->activityLog);
        ASSERT_EQ(refused.size(), 2);
        EXPECT_TRUE(refused[0].startsWith(R"((BOT) The profile "held" was not reopened: The profile "held" is in use by)"))
            << refused[0].toStdString();
        EXPECT_EQ(refused[1].toStdString(), R"((BOT) The profile "gone" was not reopened: There is no profile "gone".)");
        for (const ActivityLog::Run& run : host.Slot(0)->activityLog.RowRuns(0))
            EXPECT_EQ(run.colour, LogColour::Red);
        // Beta, now in slot 1, was connected at close, so it connects again; alpha was not
        // connected and stays offline.
        ASSERT_TRUE(WaitUntil([&] { return host.Slot(1)->status.state == SlotState::InChannel; }));
        EXPECT_EQ(host.Slot(2)->status.state, SlotState::Offline);

        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The setting is turned off through a real menu click, and closing the window saves it.
        ClickMenuItem(window, "profilesMenu", "reopenAction");
        EXPECT_FALSE(window.findChild<QAction*>("reopenAction")->isChecked());
        window.close();
    }

    {
        BotHost host(folder.path());
        MainWindow window(host, config);
        // With reopening off, nothing is loaded and slot 0's log stays empty.
        window.ReopenProfiles();
        EXPECT_EQ(host.SlotCount(), 0);
        EXPECT_EQ(host.Slot(0)->activityLog.rowCount(), 0);
        EXPECT_FALSE(window.findChild<QAction*>("reopenAction")->isChecked());
    }
}

// The first window runs nine bots, eight of them logging on to a server that never answers and the
// ninth waiting for its turn; a second window on the same folder finds every profile in use and
// loads nothing. The first closes, then the second: the next start reopens all nine and connects
// the one that waited too.
TEST(ReopenTest, AWindowThatLoadedNothingKeepsTheListAndABotWaitingItsTurnCountsAsConnected) {
    QTemporaryDir folder;
    const QString config = folder.filePath("config/Halcyon.ini");
    // The server accepts connections and never answers, so logons stay in progress.
    QTcpServer silent; // takes connections and says nothing
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const QByteArray silentAddress = "127.0.0.1:" + QByteArray::number(silent.serverPort());
    QStringList names;
    // One profile more than MaxInFlight forces the last bot to wait for its turn.
    for (int i = 1; i <= LogonScheduler::MaxInFlight + 1; ++i) {
        const QString name = QStringLiteral("bot%1").arg(i);
        QString error;
        ASSERT_EQ(CreateProfile(folder.path(), name, &error), name) << error.toStdString();
        ASSERT_TRUE(PointProfileAt(SettingsFile(folder.path(), name), silentAddress));
        names << name;
    }
    {
        BotHost first(folder.path());
        auto firstWindow = std::make_unique<MainWindow>(first, config);
        for (const QString& name : names)
            ASSERT_GT(LoadNewProfile(first, name), 0);
        for (int slot = 1; slot <= first.SlotCount(); ++slot)
            first.ConnectSlot(slot, false);
        // The last slot is queued and not yet connecting.
        ASSERT_TRUE(first.Slot(first.SlotCount())->waitingToLogOn);

        BotHost second(folder.path());
        MainWindow secondWindow(second, config);
        // Every profile is in use by the first host, so the second window loads nothing.
        secondWindow.ReopenProfiles();
        ASSERT_EQ(second.SlotCount(), 0) << "every profile is in use by the first window";
        // The first window closes before the second. The second window loaded nothing, and the
        // next start must still get the first window's list, so its close must not overwrite that
        // list.
        firstWindow->close();
        firstWindow.reset();
        secondWindow.close();
    }
    BotHost host(folder.path());
    MainWindow window(host, config);
    window.ReopenProfiles();
    // All the profiles come back in their original order.
    EXPECT_EQ(TabTexts(window), names);
    const BotSlot* waiter = host.Slot(host.SlotCount());
    // The bot that was waiting counts as connected, so on reopening it is either queued again or
    // connecting.
    EXPECT_TRUE(waiter->waitingToLogOn || waiter->status.state == SlotState::Connecting)
        << "the bot that waited for its turn is connected again";
}

// An installed program and a portable copy both have a profile "alpha": each folder reopens its own.
TEST(ReopenTest, EachProfilesFolderReopensItsOwnProfiles) {
    // One config file serves two program folders that both hold a profile called alpha.
    QTemporaryDir config;
    const QString file = config.filePath("Halcyon.ini");
    QTemporaryDir installed, portable;
    for (const auto& [dir, profiles] : {std::pair<QTemporaryDir*, QStringList>{&installed, {"alpha", "beta"}},
                                        {&portable, {"alpha", "gamma"}}}) {
        // Each folder gets its own host and window, which load that folder's two profiles and save
        // them on close.
        BotHost host(dir->path());
        MainWindow window(host, file);
        for (const QString& name : profiles) {
            QString error;
            ASSERT_EQ(CreateProfile(dir->path(), name, &error), name) << error.toStdString();
            ASSERT_GT(LoadNewProfile(host, name), 0);
        }
        window.close();
    }
    for (const auto& [dir, expected] : {std::pair<QTemporaryDir*, QStringList>{&installed, {"alpha", "beta"}},
                                        {&portable, {"alpha", "gamma"}}}) {
        BotHost host(dir->path());
        MainWindow window(host, file);
        // Each folder reopens exactly its own list, even though alpha is in both.
        window.ReopenProfiles();
        EXPECT_EQ(TabTexts(window), expected) << dir->path().toStdString();
        // Nothing was connected at close, so the first reopened profile stays offline.
        EXPECT_EQ(host.Slot(1)->status.state, SlotState::Offline);
    }
}

// The first window has room for a log and a channel list; the next start takes the size and the
// split between the two that the operator left.
TEST(WindowLookTest, TheFirstWindowIsRoomyAndTheNextStartTakesItsSizeAndSplit) {
    QTemporaryDir folder;
    const QString config = folder.filePath("config/Halcyon.ini");
    QSize size;
    QList<int> split;
    {
        BotHost host(folder.path());
        MainWindow window(host, config);
        // Before any saved size exists, the window starts at least 1000 by 650.
        EXPECT_GE(window.width(), 1000);
        EXPECT_GE(window.height(), 650);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.resize(780, 520);
        auto* splitter = window.findChild<QSplitter*>("logRosterSplit");
        ASSERT_TRUE(splitter);
        // Waits until the layout has applied the resize before reading the splitter.
        ASSERT_TRUE(WaitUntil([&] { return splitter->width() < 780; }));
        // The operator drags the handle between the log and the channel list to the left.
        QSplitterHandle* handle = splitter->handle(1);
        const QPoint grip = handle->rect().center();
        // Drags the handle 150 pixels to the left.
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        QTest::mouseMove(handle, grip - QPoint(150, 0));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, grip - QPoint(150, 0));
        split = splitter->sizes();
        size = window.size();
        // The check makes sure the drag really moved the split before the sizes are saved.
        ASSERT_LT(split[0], 600);
        window.close();
    }
    BotHost host(folder.path());
    MainWindow window(host, config);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The second window takes both the size and the split that the first window was closed with.
    EXPECT_EQ(window.size(), size);
    EXPECT_EQ(window.findChild<QSplitter*>("logRosterSplit")->sizes(), split);
}
