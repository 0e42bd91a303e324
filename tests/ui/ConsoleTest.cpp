#include "UiFixture.h"

#include "support/FakeBattleNet.h"
#include "support/ScriptedChatServer.h"
#include "support/TestBot.h"

#include "commands/CommandProcessor.h"
#include "commands/CommandTable.h"
#include "profiles/IniFile.h"

#include <QLineEdit>
#include <QTest>

namespace {

// The main window with one profile loaded and connected to a scripted server, and its input line.
class ConsoleTest : public UiTest {
protected:
    ConsoleTest() : bnet(&server) { bnet.AddAccount("HalcyonBot", "Secret1"); }

    void SetUp() override {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        send = Find<QLineEdit>("inputLine");
        ASSERT_TRUE(send);
        QString error;
        ASSERT_EQ(CreateProfile(folder.path(), "alpha", &error), "alpha");
        ASSERT_TRUE(PointProfileAt(Settings("alpha"), server.Address()));
    }

    void LoadAndConnect() {
        ASSERT_EQ(LoadNewProfile(host, "alpha"), 1);
        Trigger("connectAction");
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
    Type("hello");
    EXPECT_EQ(send->text(), "hello");
    EXPECT_EQ(host.Slot(0)->activityLog.rowCount(), 0);
}

TEST_F(ConsoleTest, TextIsSaidInTheChannelAsTypedAndNeverRunAsACommand) {
    ASSERT_NO_FATAL_FAILURE(LoadAndConnect());
    host.Slot(1)->userDatabase.Assign({"halcyonbot 100"});
    Type("!ban x");
    EXPECT_EQ(send->text(), "");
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
    Type("/TRIGGER .");
    EXPECT_EQ(send->text(), "");
    EXPECT_EQ(ReadIniValue("Settings", "Trigger", Settings("alpha")), ".");
    EXPECT_EQ(host.Slot(1)->moderation.trigger, ".");
    EXPECT_EQ(LogTexts(host.Slot(1)->activityLog).constLast(),
              "(1) The trigger for this profile has been set!");

    Type("/trigger ");
    EXPECT_EQ(host.Slot(1)->moderation.trigger, "") << "an empty trigger: only the two backslashes start commands";

    Type("/master Bob");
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
    EXPECT_EQ(slot->activityLog.RowRuns(int(unknown)).value(0).colour, LogColour::Red);

    const int before = slot->activityLog.rowCount();
    Type("//help");
    const QStringList help = LogTexts(slot->activityLog).mid(before);
    EXPECT_EQ(help.size(), qsizetype(CommandTable().size()) + 1) << "a heading and a line a command";
    EXPECT_TRUE(help.contains("(1)   kick <name> [reason] (60): Kicks a user (a name with * kicks every match in the channel)."));
    Type("//ban");
    EXPECT_EQ(LogTexts(slot->activityLog).constLast(),
              "(1) Local reply: " + QString::fromLatin1(CommandProcessor::ErrorReply));
}

// Text that cannot go out says so, and is not logged as said.
TEST_F(ConsoleTest, TextTypedWhileNotLoggedOnIsNotSent) {
    ASSERT_EQ(LoadNewProfile(host, "alpha"), 1);
    Type("hello there");
    EXPECT_EQ(send->text(), "");
    const QStringList log = LogTexts(host.Slot(1)->activityLog);
    EXPECT_EQ(log.constLast(), "(1) Not connected; not sent: hello there");
    EXPECT_FALSE(log.contains("(1) You: hello there"));
    EXPECT_TRUE(send->placeholderText().contains("//help"));
}

} // namespace
