/*
 * Drives the main window's input line against a scripted chat server that a FakeBattleNet answers.
 * Each fixture creates profile "alpha" pointed at that server. Tests type into the line key by
 * key, then check what reached the channel, the slot's output queue, the activity log and the
 * keyboard focus. KeepAliveBarrier comes before assertions about what was said, so every frame the
 * client meant to send has arrived. Further tests cover the line's contrast, history walking, Tab
 * completion, the channel list's menu and the layout at two window sizes.
 */
#include "UiFixture.h"

#include "support/FakeBattleNet.h"
#include "support/ScriptedChatServer.h"
#include "support/TestBot.h"

#include "commands/CommandProcessor.h"
#include "commands/CommandTable.h"
#include "profiles/IniFile.h"
#include "ui/LogView.h"
#include "ui/RosterView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>

#include <cmath>

namespace {

// The main window with one profile loaded and connected to a scripted server, and its input line.
class ConsoleTest : public UiTest {
protected:
    // The account matches the name and password that PointProfileAt writes, so the logon succeeds.
    ConsoleTest() : bnet(&server) { bnet.AddAccount("HalcyonBot", "Secret1"); }

    void SetUp() override {
        window.show();
        // Focus checks need an active window, so the window must be shown and active before the
        // tests run.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        send = Find<QLineEdit>("inputLine");
        ASSERT_TRUE(send);
        QString error;
        // CreateProfile returns the profile's name when it succeeds.
        ASSERT_EQ(CreateProfile(folder.path(), "alpha", &error), "alpha");
        ASSERT_TRUE(PointProfileAt(Settings("alpha"), server.Address()));
    }

    void LoadAndConnect() {
        // The first profile loaded gets slot 1, which the tests then read through host.Slot(1).
        ASSERT_EQ(LoadNewProfile(host, "alpha"), 1);
        Trigger("connectAction");
        // A non-empty channel on the fake server means the logon and the channel join both went
        // through.
        ASSERT_TRUE(WaitUntil([&] { return !bnet.channel.isEmpty(); }));
    }

    void Type(const QString& text) {
        send->setFocus();
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, send, Qt::Key_unknown, QString(c), {});
        QTest::keyClick(send, Qt::Key_Return);
    }

    CommandProcessor commands{host};
    ScriptedChatServer server;
    FakeBattleNet bnet;
    QLineEdit* send = nullptr;
};

TEST_F(ConsoleTest, WithoutAProfileEnterLeavesTheText) {
    // With no profile loaded, Return neither clears the line nor logs anything to slot 0.
    Type("hello");
    EXPECT_EQ(send->text(), "hello");
    EXPECT_EQ(host.Slot(0)->activityLog.rowCount(), 0);
}

TEST_F(ConsoleTest, TextIsSaidInTheChannelAsTypedAndNeverRunAsACommand) {
    ASSERT_NO_FATAL_FAILURE(LoadAndConnect());
    // The bot's own name gets access 100, so "!ban x" would pass a permission check if it ran; the
    // empty queue below shows it was only said.
    host.Slot(1)->userDatabase.Assign({"halcyonbot 100"});
    Type("!ban x");
    EXPECT_EQ(send->text(), "");
    // Non-ASCII UTF-8 text must reach the channel byte for byte.
    Type(QString::fromUtf8("gr\xc3\xbc\xc3\x9f" "e"));
    Type("/trigger");
    Type("say /trigger . later");
    KeepAliveBarrier(server);
    EXPECT_EQ(bnet.chat, (QList<QByteArray>{"!ban x", "gr\xc3\xbc\xc3\x9f" "e", "/trigger", "say /trigger . later"}));
    EXPECT_TRUE(host.Slot(1)->outputQueue.isEmpty());
    EXPECT_TRUE(LogTexts(host.Slot(1)->activityLog).contains("(1) You: !ban x"));
}

TEST_F(ConsoleTest, TriggerAndMasterChangeTheSelectedProfile) {
    ASSERT_EQ(LoadNewProfile(host, "alpha"), 1);
    // The command name matches regardless of case; the trigger is stored both in the profile's ini
    // and in the live moderation settings.
    Type("/TRIGGER .");
    EXPECT_EQ(send->text(), "");
    EXPECT_EQ(ReadIniValue("Settings", "Trigger", Settings("alpha")), ".");
    EXPECT_EQ(host.Slot(1)->moderation.trigger, ".");
    EXPECT_EQ(LogTexts(host.Slot(1)->activityLog).constLast(),
              "(1) The trigger for this profile has been set!");

    // The trailing space gives an empty argument.
    Type("/trigger ");
    EXPECT_EQ(host.Slot(1)->moderation.trigger, "") << "an empty trigger: only the two backslashes start commands";

    Type("/master Bob");
    // An empty name still adds an entry, " 100", and the database file is written with CRLF line
    // ends, as the checks below show.
    Type("/master ");
    EXPECT_EQ(host.Slot(1)->userDatabase, (TextList{"bob 100", " 100"}));
    QFile db(ProfileFile(folder.path(), "alpha", ListFileName::Database));
    ASSERT_TRUE(db.open(QIODevice::ReadOnly));
    EXPECT_EQ(db.readAll(), "bob 100\r\n 100\r\n");
    EXPECT_EQ(LogTexts(host.Slot(1)->activityLog).constLast(), "(1) Added a Master to the database!");
}

// "//" runs a bot command from the keyboard with full access, whatever the trigger: chat replies go
// to the log, lines that act on the server through the queue.
TEST_F(ConsoleTest, DoubleSlashRunsACommandWithFullAccess) {
    ASSERT_NO_FATAL_FAILURE(LoadAndConnect());
    BotSlot* slot = host.Slot(1);
    // With the queue timer's signals blocked, queued lines stay in outputQueue where the test can
    // read them, instead of going out.
    slot->queueTimer.blockSignals(true);
    Type("/trigger .");
    Type("//ver");
    Type("//SETUSER ann 99");
    Type("//ban bob spam");
    Type("//nosuch x");
    Type("//whoami");
    KeepAliveBarrier(server);
    EXPECT_EQ(send->text(), "");
    EXPECT_TRUE(bnet.chat.isEmpty()) << "nothing said in the channel";
    EXPECT_EQ(slot->outputQueue.Lines(), QList<QByteArray>{"/ban bob spam"});
    EXPECT_EQ(slot->userDatabase, TextList{"ann 99"});
    const QStringList log = LogTexts(slot->activityLog);
    EXPECT_TRUE(log.contains("(1) Local reply: Halcyon v0.6.1 by the Halcyon project")) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains("(1) Local reply: Access set: ann => 99"));
    EXPECT_TRUE(log.contains("(1) Local reply: HalcyonBot => 100")) << "the operator has full access";
    const qsizetype unknown = log.indexOf("(1) There is no command \"nosuch\"; \"//help\" lists them.");
    ASSERT_GE(unknown, 0);
    // value(0) yields a default run if the row has none, and that run fails the colour check.
    EXPECT_EQ(slot->activityLog.RowRuns(int(unknown)).value(0).colour, LogColour::Red);

    const int before = slot->activityLog.rowCount();
    Type("//help");
    const QStringList help = LogTexts(slot->activityLog).mid(before);
    // Help logs one heading and then one line for each CommandTable entry.
    EXPECT_EQ(help.size(), qsizetype(CommandTable().size()) + 1) << "a heading and a line a command";
    EXPECT_TRUE(help.contains("(1)   kick <name> [reason] (60): Kicks a user (a name with * kicks every match in the channel)."));
    Type("//ban");
    // "//ban" with no name gets the processor's error reply.
    EXPECT_EQ(LogTexts(slot->activityLog).constLast(),
              "(1) Local reply: " + QString::fromLatin1(CommandProcessor::ErrorReply));
}

// Text that cannot go out says so, and is not logged as said.
TEST_F(ConsoleTest, TextTypedWhileNotLoggedOnIsNotSent) {
    ASSERT_EQ(LoadNewProfile(host, "alpha"), 1);
    // The profile is loaded but never connected, so the line cannot be sent.
    Type("hello there");
    EXPECT_EQ(send->text(), "");
    const QStringList log = LogTexts(host.Slot(1)->activityLog);
    EXPECT_EQ(log.constLast(), "(1) Not connected; not sent: hello there");
    EXPECT_FALSE(log.contains("(1) You: hello there"));
    EXPECT_TRUE(send->placeholderText().contains("//help"));
}

} // namespace

namespace {

// WCAG's contrast ratio of two colours.
double Contrast(const QColor& a, const QColor& b) {
    auto luminance = [](const QColor& c) {
        // Each sRGB channel is linearised and weighted into a luminance. The ratio runs from 1 to
        // 21: black on white gives luminance 0 and 1, and (1 + 0.05) / (0 + 0.05) = 21.
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The input line is an ordinary text field that can be read, and it has the keyboard whenever a
// tab is shown: at start, after a load, and when the operator types into the log.
TEST_F(ConsoleTest, TheInputLineIsReadableAndHasTheKeyboard) {
    const QPalette pal = send->palette();
    // 7 and 4.5 are WCAG's AAA and AA levels for normal text.
    EXPECT_GE(Contrast(pal.color(QPalette::Text), pal.color(QPalette::Base)), 7.0);
    EXPECT_GE(Contrast(pal.color(QPalette::PlaceholderText), pal.color(QPalette::Base)), 4.5);
    EXPECT_EQ(QApplication::focusWidget(), send) << "at start";

    ASSERT_NO_FATAL_FAILURE(LoadAndConnect());
    EXPECT_EQ(QApplication::focusWidget(), send) << "after a load";
    QString error;
    ASSERT_EQ(CreateProfile(folder.path(), "beta", &error), "beta");
    ASSERT_EQ(LoadNewProfile(host, "beta"), 2);
    EXPECT_EQ(host.Selection().Current(), 2) << "the tab of a profile just loaded is on show";
    EXPECT_EQ(QApplication::focusWidget(), send);

    auto* logs = Find<QStackedWidget>("logViews");
    QWidget* log = logs->currentWidget();
    // A click moves focus to the log view; the typing after it must land in the input line anyway.
    QTest::mouseClick(log, Qt::LeftButton, {}, log->rect().center());
    QTest::keyClicks(QApplication::focusWidget(), "hi");
    EXPECT_EQ(QApplication::focusWidget(), send);
    EXPECT_EQ(send->text(), "hi") << "what is typed into the log goes to the input line";
}

// Up and Down walk the lines sent from the tab on show; what was being typed comes back at the end.
TEST_F(ConsoleTest, UpAndDownWalkTheLinesSentFromEachTab) {
    ASSERT_NO_FATAL_FAILURE(LoadAndConnect());
    Type("one");
    Type("two");
    QTest::keyClicks(send, "draft");
    // Up past the oldest line stays on it; Down past the newest brings back the draft and stays
    // there.
    const struct {
        Qt::Key key;
        const char* shown;
    } walk[] = {{Qt::Key_Up, "two"},   {Qt::Key_Up, "one"},   {Qt::Key_Up, "one"},
                {Qt::Key_Down, "two"}, {Qt::Key_Down, "draft"}, {Qt::Key_Down, "draft"}};
    for (const auto& step : walk) {
        QTest::keyClick(send, step.key);
        EXPECT_EQ(send->text(), step.shown);
    }
    send->clear();
    QString error;
    ASSERT_EQ(CreateProfile(folder.path(), "beta", &error), "beta");
    ASSERT_EQ(LoadNewProfile(host, "beta"), 2);
    // The new tab "beta" is on show and has sent nothing, so Up finds no line.
    QTest::keyClick(send, Qt::Key_Up);
    EXPECT_EQ(send->text(), "") << "another tab has its own lines";
}

// Tab completes a name of the channel's users, or a command after the trigger or "//"; Tab again
// takes the next; the keyboard stays in the line.
TEST_F(ConsoleTest, TabCompletesNamesAndCommands) {
    ASSERT_NO_FATAL_FAILURE(LoadAndConnect());
    for (const QByteArray name : {"Alice", "alan", "Bob"})
        server.Send(0x0F, FakeBattleNet::ChatEvent(0x02, 0, 0, name, "RATS 0 0 0 0 0 0 0 0 RATS"));
    KeepAliveBarrier(server);
    ASSERT_TRUE(WaitUntil([&] { return host.Slot(1)->roster.Names().contains("Bob"); }));
    const struct {
        const char* typed;
        QStringList shown; // after each Tab
    } cases[] = {
        {"al", {"alan: ", "Alice: ", "alan: "}},
        {"hi b", {"hi Bob "}},
        {"//ki", {"//kick "}},
        {"!banc", {"!bancount "}},
        {"!ban", {"!ban ", "!bancount "}},
        {"zz", {"zz"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        send->clear();
        QTest::keyClicks(send, c.typed);
        for (const QString& shown : c.shown) {
            QTest::keyClick(send, Qt::Key_Tab);
            EXPECT_EQ(send->text(), shown);
            EXPECT_EQ(QApplication::focusWidget(), send);
        }
    }
}

} // namespace

namespace {

// The channel list's menu acts on a user as the operator's own "//" command would; a ban asks
// first, and "No" bans nobody.
TEST_F(ConsoleTest, ActionsOnAUserFromTheChannelListRunAsTheOperatorsCommands) {
    ASSERT_NO_FATAL_FAILURE(LoadAndConnect());
    BotSlot* slot = host.Slot(1);
    // Blocking the queue timer keeps the kick and ban lines in outputQueue so the test can check
    // them.
    slot->queueTimer.blockSignals(true);
    server.Send(0x0F, FakeBattleNet::ChatEvent(0x02, 0, 0, "bob", "RATS 0 0 0 0 0 0 0 0 RATS"));
    KeepAliveBarrier(server);
    auto* rosters = Find<QStackedWidget>("rosterViews");
    auto* view = qobject_cast<RosterView*>(rosters->currentWidget());
    ASSERT_TRUE(view);
    // The click position is worked out from the roster, so the view must be current and bob must
    // be listed first.
    ASSERT_TRUE(WaitUntil([&] { return view->IsCurrent() && slot->roster.Names().contains("bob"); }));
    const int row = int(slot->roster.Names().indexOf("bob"));

    // A right click on bob's row, then an item (or one of a submenu's) of the menu it opens.
    auto choose = [&](const QString& item, const QString& subItem = {}) {
        // The y coordinate is the middle of bob's row relative to the first visible row; it is
        // mapped into window coordinates because the click goes through the window handle, so it
        // arrives as a real click that opens the popup.
        const QPoint at = view->viewport()->mapTo(&window, QPoint(10, (row - view->FirstVisibleRow()) * view->RowHeight() +
                                                                        view->RowHeight() / 2));
        QTest::mouseClick(window.windowHandle(), Qt::RightButton, {}, at);
        ASSERT_TRUE(WaitUntil([] { return QApplication::activePopupWidget() != nullptr; }));
        QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        QAction* action = nullptr;
        for (QAction* a : menu->actions())
            if (a->text().remove('&') == item)
                action = a;
        ASSERT_TRUE(action) << item.toStdString();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        if (subItem.isEmpty())
            return;
        // The submenu opens after its parent item is clicked, so the test waits until it is
        // visible before choosing from it.
        ASSERT_TRUE(WaitUntil([&] { return action->menu() && action->menu()->isVisible(); }));
        QMenu* sub = action->menu();
        for (QAction* a : sub->actions())
            if (a->text() == subItem)
                QTest::mouseClick(sub, Qt::LeftButton, {}, sub->actionGeometry(a).center());
    };
    auto answer = [&](QMessageBox::StandardButton button, const QString& question) {
        ASSERT_TRUE(WaitUntil([] { return OpenMessageBox() != nullptr; }));
        QMessageBox* box = OpenMessageBox();
        EXPECT_EQ(box->text(), question);
        QTest::mouseClick(box->button(button), Qt::LeftButton);
        // Waiting until the box has closed keeps the next step from finding this same box.
        ASSERT_TRUE(WaitUntil([] { return OpenMessageBox() == nullptr; }));
    };

    ASSERT_NO_FATAL_FAILURE(choose("Kick"));
    // A kick runs without asking, with "Kicked" as its reason.
    EXPECT_EQ(slot->outputQueue.Lines(), QList<QByteArray>{"/kick bob Kicked"});
    ASSERT_NO_FATAL_FAILURE(choose("Ban..."));
    ASSERT_NO_FATAL_FAILURE(answer(QMessageBox::No, "Ban bob?"));
    // The queue still holds only the kick line.
    EXPECT_EQ(slot->outputQueue.size(), 1) << "No bans nobody";
    ASSERT_NO_FATAL_FAILURE(choose("Ban..."));
    ASSERT_NO_FATAL_FAILURE(answer(QMessageBox::Yes, "Ban bob?"));
    EXPECT_EQ(slot->outputQueue.Lines().value(1), "/ban bob Banned");
    ASSERT_NO_FATAL_FAILURE(choose("Temporary Ban", "1 hour..."));
    ASSERT_NO_FATAL_FAILURE(answer(QMessageBox::Yes, "Ban bob for 1h?"));
    // The temporary ban shows up in tempBans.
    EXPECT_NE(slot->tempBans.Find("bob"), nullptr);
    ASSERT_NO_FATAL_FAILURE(choose("Add to Safelist"));
    EXPECT_TRUE(slot->safelist.Contains("bob"));
    EXPECT_TRUE(LogTexts(slot->activityLog).contains("(1) Channel list: bob added to the safelist."));
    // Access 10 is added so that Whois has a level to report.
    slot->userDatabase.Append("bob 10");
    ASSERT_NO_FATAL_FAILURE(choose("Whois"));
    EXPECT_TRUE(LogTexts(slot->activityLog).contains("(1) Local reply: bob => 10"));
    // After the menus and dialogs, the keyboard is back in the input line.
    EXPECT_EQ(QApplication::focusWidget(), send);
}

// The window at the sizes operators use, with the channel's talk and joins shown: a long line of
// talk wraps inside the log, nothing needs a sideways scroll and the keyboard stays in the input
// line. With WINDOW_SCREENSHOTS=<folder> the pictures are left there (window-1400x900.png,
// window-1024x700.png).
TEST_F(ConsoleTest, AtEitherSizeALongLineWrapsInsideTheLog) {
    ASSERT_NO_FATAL_FAILURE(LoadAndConnect());
    // Channel talk is switched on so that joins and talk appear in the log.
    Type("//channeltalk on");
    for (const QByteArray name : {"Alice", "alan", "Bob"})
        server.Send(0x0F, FakeBattleNet::ChatEvent(0x02, 0, 47, name, "PXES 0 0 0 0 0 0 0 0 PXES"));
    const QByteArray longTalk = "has anyone seen the ladder reset? the realm was down all afternoon and my games from "
                                "yesterday are gone from the history, which is odd since nothing was said about it";
    server.Send(0x0F, FakeBattleNet::ChatEvent(0x05, 0, 47, "Alice", longTalk));
    server.Send(0x0F, FakeBattleNet::ChatEvent(0x05, 0, 47, "Bob", "same here"));
    KeepAliveBarrier(server);
    BotSlot* slot = host.Slot(1);
    // "same here" was sent last, so once it is logged the long line is there too.
    ASSERT_TRUE(WaitUntil([&] { return LogTexts(slot->activityLog).join('\n').contains("same here"); }));
    auto* log = qobject_cast<LogView*>(Find<QStackedWidget>("logViews")->currentWidget());
    ASSERT_TRUE(log);
    int longRow = -1;
    // The scan keeps the last row that contains the long line's text.
    for (int row = 0; row < log->Log()->rowCount(); ++row)
        if (log->Log()->data(log->Log()->index(row)).toString().contains("ladder reset"))
            longRow = row;
    ASSERT_GE(longRow, 0);

    const QString pictures = qEnvironmentVariable("WINDOW_SCREENSHOTS");
    for (const QSize size : {QSize(1400, 900), QSize(1024, 700)}) {
        SCOPED_TRACE(size.width());
        window.resize(size);
        // The resize and the relayout happen asynchronously, so the test waits for the new size
        // before measuring.
        ASSERT_TRUE(WaitUntil([&] { return window.size() == size && log->IsCurrent(); }));
        EXPECT_FALSE(log->horizontalScrollBar()->isVisible());
        // Two or three visual lines means the long line wraps inside the log without taking up too
        // much height.
        EXPECT_GE(log->VisualLines(longRow), 2);
        EXPECT_LE(log->VisualLines(longRow), 3);
        EXPECT_EQ(QApplication::focusWidget(), send);
        if (!pictures.isEmpty()) {
            // mkpath creates the folder, and any missing parents, when they do not exist yet.
            QDir().mkpath(pictures);
            EXPECT_TRUE(window.grab().save(
                QDir(pictures).filePath(QStringLiteral("window-%1x%2.png").arg(size.width()).arg(size.height()))));
        }
    }
}

} // namespace
