/*
 * Tests that a BotHost adds slots, and that events from a scripted chat server reach a slot's
 * activity log, roster and status through that slot's client. The fixture builds the host on a
 * temporary folder, plus a fake service that holds one account and two channel users. AddBot
 * appends a slot and points its client at the scripted server. After sending events, tests call
 * KeepAliveBarrier or WaitUntil before checking, so the checks run once the client has handled
 * what was sent.
 */
#include "support/FakeBattleNet.h"
#include "support/ScriptedChatServer.h"
#include "support/TestBot.h"
#include "support/Wait.h"

#include "bot/BotHost.h"
#include "bot/BotSlot.h"
#include "packet/Conversions.h"
#include "packet/PacketBuilder.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Each log row without its time stamp, as "colour:text|colour:text".
QStringList Lines(const ActivityLog& log) {
    QStringList lines;
    // Each row's runs are flattened into one comparable string; the colour is masked to its low 24
    // bits and padded to six hex digits, so 0xFFFFFF00 reads as "ffff00".
    for (int row = 0; row < log.rowCount(); ++row) {
        QStringList runs;
        for (const ActivityLog::Run& run : log.RowRuns(row))
            runs << QStringLiteral("%1:").arg(run.colour & 0xFFFFFF, 6, 16, QLatin1Char('0')) + run.text;
        lines << runs.join(QLatin1Char('|'));
    }
    return lines;
}

class BotHostTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so dir exists before host takes its path and server
    // exists before bnet takes its address.
    BotHostTest() : host(dir.path()), bnet(&server) {
        bnet.AddAccount("HalcyonBot", "Secret1");
        // The last number of each entry is the ping the roster reports, as bob's 250 is checked at
        // row 2 below.
        bnet.channelUsers = {{"ann", "RATS 0 0", 0, 31}, {"bob", "PXES 0 0", 0, 250}};
    }

    // A slot whose client points at the scripted server.
    BotSlot* AddBot(const QByteArray& profile) {
        // AppendSlot returns the new slot's index, which Slot turns into the slot itself.
        BotSlot* slot = host.Slot(host.AppendSlot(profile));
        SetUpTestBot(slot->bncs, server);
        return slot;
    }

    QTemporaryDir dir;
    BotHost host;
    ScriptedChatServer server;
    FakeBattleNet bnet;
};

} // namespace

TEST_F(BotHostTest, StartsWithOnlyTheStartUpSlot) {
    // The start-up slot 0 exists but is not counted; appended slots are numbered from 1.
    EXPECT_EQ(host.SlotCount(), 0);
    ASSERT_NE(host.Slot(0), nullptr);
    EXPECT_EQ(host.Slot(1), nullptr);
}

TEST_F(BotHostTest, SlotsAreAddedAtTheEndWithTheirProfileNames) {
    QSignalSpy added(&host, &BotHost::SlotAdded);
    EXPECT_EQ(host.AppendSlot("alpha"), 1);
    EXPECT_EQ(host.AppendSlot("beta"), 2);
    EXPECT_EQ(host.AppendSlot("gamma"), 3);
    EXPECT_EQ(host.SlotCount(), 3);
    EXPECT_EQ(host.ProfileName(3), "gamma");
    EXPECT_EQ(host.Slot(3)->Index, 3);
    EXPECT_EQ(added.count(), 3);
    // A new slot's queue timer is set to 500 ms but stays stopped until something starts it.
    EXPECT_FALSE(host.Slot(3)->queueTimer.isActive());
    EXPECT_EQ(host.Slot(3)->queueTimer.interval(), 500);
}

TEST_F(BotHostTest, LogonIsLoggedWithTheSlotNumberAndTheRosterFills) {
    AddBot("alpha");
    BotSlot* slot = AddBot("beta");
    slot->bncs.Connect();
    // Three rows means the bot's own name plus ann and bob from the fake service.
    ASSERT_TRUE(WaitUntil([&] { return slot->roster.rowCount() == 3; }));
    // Every line carries the slot's number, here "(2)", and slot 1's log stays empty because each
    // slot writes only to its own log.
    EXPECT_EQ(Lines(slot->activityLog), (QStringList{
                                       "ffff00:(2) Connecting...",
                                       "00ff00:(2) Connected!",
                                       "00ff00:(2) Logged in!",
                                       "ffff00:(2) Joined channel: |ffffff:Op Halcyon",
                                       "80c8ff:(2) Welcome to Battle.net!",
                                   }));
    EXPECT_EQ(slot->roster.Names(), (QList<QByteArray>{"HalcyonBot", "ann", "bob"}));
    EXPECT_EQ(slot->roster.PingAt(2), 250);
    EXPECT_EQ(host.Slot(1)->activityLog.rowCount(), 0);

    // Joins and leaves keep the roster; a new channel empties it first. Rows hold what users
    // present and the flags the service gives them, kept up by its flags updates.
    server.Send(0x0F, FakeBattleNet::ChatEvent(0x02, 0x10, 12, "cid", "3RAW 1R3W 0"));
    // "ANN" still removes ann, so leaves match names without regard to case.
    server.Send(0x0F, FakeBattleNet::ChatEvent(0x03, 0, 0, "ANN", ""));
    // The flags update gives bob 0x02, which makes him an operator; cid joined with 0x10, which
    // does not.
    server.Send(0x0F, FakeBattleNet::ChatEvent(0x09, 0x02, 0, "bob", "PXES 0 0"));
    KeepAliveBarrier(server);
    EXPECT_EQ(slot->roster.Names(), (QList<QByteArray>{"HalcyonBot", "bob", "cid"}));
    const struct {
        QByteArray product;
        bool op;
    } rows[] = {{"STAR", true}, {"SEXP", true}, {"WAR3", false}};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(slot->roster.ProductAt(row), rows[row].product);
        EXPECT_EQ(bool(slot->roster.FlagsAt(row) & Roster::ChannelOperator), rows[row].op);
    }
    // Moving the bot to "Void" empties the roster, and the test waits until it has 0 rows.
    server.Send(0x0F, FakeBattleNet::ChatEvent(0x07, 0, 0, "HalcyonBot", "Void"));
    ASSERT_TRUE(WaitUntil([&] { return slot->roster.rowCount() == 0; }));
}

TEST_F(BotHostTest, AServerCannotListMoreUsersThanTheRosterHoldsAndTheLogSaysSoOnce) {
    BotSlot* slot = AddBot("alpha");
    slot->bncs.Connect();
    ASSERT_TRUE(WaitUntil([&] { return slot->roster.rowCount() == 3; }));
    QByteArray flood;
    for (int i = 0; i < Roster::MaxRows + 50; ++i)
        flood += PacketBuilder::ChatFrame(0x0F, FakeBattleNet::ChatEvent(0x02, 0, 1, "user" + QByteArray::number(i), "RATS"));
    // All the joins arrive in one raw write, so the cap is tested against a single burst rather
    // than separate reads.
    server.SendRaw(flood);
    KeepAliveBarrier(server);
    EXPECT_EQ(slot->roster.rowCount(), Roster::MaxRows);
    const QString full = QStringLiteral("ff0000:(1) The channel list is full at %1 users; further users are not listed.")
                             .arg(Roster::MaxRows);
    // The full warning is logged once per channel, not once for each user that is dropped.
    EXPECT_EQ(Lines(slot->activityLog).count(full), 1);

    // Leaves still find their rows; a new channel starts a new count.
    server.Send(0x0F, FakeBattleNet::ChatEvent(0x03, 0, 0, "USER5", ""));
    server.Send(0x0F, FakeBattleNet::ChatEvent(0x07, 0, 0, "HalcyonBot", "Void"));
    server.SendRaw(flood);
    KeepAliveBarrier(server);
    EXPECT_EQ(slot->roster.rowCount(), Roster::MaxRows);
    EXPECT_EQ(Lines(slot->activityLog).count(full), 2);
}

TEST_F(BotHostTest, ErrorsAndDisconnectionAreRedAndStopTheQueue) {
    BotSlot* slot = AddBot("alpha");
    slot->bncs.Password = "wrong";
    slot->bncs.Connect();
    // A refused password is logged in red (ff0000).
    ASSERT_TRUE(WaitUntil([&] { return Lines(slot->activityLog).contains("ff0000:(1) Invalid password!"); }));

    slot->bncs.Password = "Secret1";
    slot->bncs.Connect();
    ASSERT_TRUE(WaitUntil([&] { return slot->roster.rowCount() == 3; }));
    // The queue timer is started by hand so that the disconnect can be seen to stop it.
    slot->queueTimer.start();
    // A 0x13 error event is logged in red but does not end the connection; only CloseClient does.
    server.Send(0x0F, FakeBattleNet::ChatEvent(0x13, 0, 0, {}, "That user is not banned."));
    server.CloseClient();
    ASSERT_TRUE(WaitUntil([&] { return !slot->bncs.IsOnline; }));
    const QStringList lines = Lines(slot->activityLog);
    EXPECT_TRUE(lines.contains("ff0000:(1) That user is not banned."));
    EXPECT_EQ(lines.last(), "ff0000:(1) Disconnected!");
    EXPECT_FALSE(slot->queueTimer.isActive());
}

TEST_F(BotHostTest, SentTextAndAccountEventsAreLoggedButNeverThePassword) {
    BotSlot* slot = AddBot("alpha");
    slot->bncs.Username = "NewBot";
    slot->bncs.Password = "Hush55";
    // When the server reports the account missing, the handler creates it with the slot's own
    // credentials, and the logon then goes on to fill the roster.
    QObject::connect(&slot->bncs, &BNCS::AccountDoesntExist, &slot->bncs,
                     [slot] { slot->bncs.CreateAccount(slot->bncs.Password, slot->bncs.Username); });
    slot->bncs.Connect();
    ASSERT_TRUE(WaitUntil([&] { return slot->roster.rowCount() > 0; }));
    // Plain text is echoed as "You:" with its angle brackets kept, while the "/ban" command is not
    // echoed at all.
    slot->bncs.SendText("hello <there>");
    slot->bncs.SendText("/ban x");
    const QStringList lines = Lines(slot->activityLog);
    EXPECT_TRUE(lines.contains("ff0000:(1) Account doesn't exist!"));
    EXPECT_TRUE(lines.contains("00ff00:(1) Created account!"));
    EXPECT_EQ(lines.last(), "00ffff:(1) You: |ffffff:hello <there>");
    EXPECT_FALSE(lines.join(QString()).contains(QLatin1String("Hush55")));
    EXPECT_FALSE(lines.join(QString()).contains(QLatin1String("/ban")));
}

// With no profile loaded, connect and setup each log a refusal to slot 0, and disconnect logs
// nothing.
TEST_F(BotHostTest, MenuRefusalsWithoutAProfileGoToTheStartUpLog) {
    host.MenuConnect();
    EXPECT_FALSE(host.MenuSetup());
    host.MenuDisconnect();
    EXPECT_EQ(Lines(host.Slot(0)->activityLog), (QStringList{
                                                "ff0000:(BOT) Load a profile before you attempt to connect!",
                                                "ff0000:(BOT) You must load a profile before loading the setup menu.",
                                            }));
}

TEST_F(BotHostTest, InvitationIsAnsweredThroughTheBotThatGotTheLatestOne) {
    ScriptedChatServer secondServer;
    BotSlot* first = AddBot("alpha");
    BotSlot* second = AddBot("beta");
    second->bncs.Server = secondServer.Address();
    first->bncs.Connect();
    second->bncs.Connect();
    // Waiting for frame 0x50 on both servers means both clients have begun their logon before any
    // invitation is sent.
    ASSERT_TRUE(server.WaitForFrame(0x50));
    ASSERT_TRUE(secondServer.WaitForFrame(0x50));
    QSignalSpy invited(&host, &BotHost::InvitationReceived);
    server.Send(0x79, ClanInvitationBody(1, 0x41424344, "Alpha", "bob"));
    ASSERT_TRUE(WaitUntil([&] { return invited.count() == 1; }));
    secondServer.Send(0x79, ClanInvitationBody(2, 0x45464748, "Beta", "eve"));
    ASSERT_TRUE(WaitUntil([&] { return invited.count() == 2; }));
    EXPECT_EQ(invited[1][0].toInt(), 2);
    EXPECT_EQ(invited[1][1].toString(), QStringLiteral("You have been invited to join Beta by eve!"));
    // InvitationSlot follows the most recent invitation, which here is slot 2's.
    EXPECT_EQ(host.InvitationSlot(), 2);

    host.AnswerInvitation(true);
    ReceivedFrame answer;
    ASSERT_TRUE(secondServer.WaitForFrame(0x79, &answer));
    EXPECT_EQ(answer.body, ClanAnswerBody(2, 0x45464748, "eve", 6));
    // Only the slot that got the latest invitation answers it; the first server never sees a 0x79
    // frame.
    EXPECT_TRUE(server.FramesWithId(0x79).isEmpty());
    // The invitation reaches the host only through the signal, not through the slot's log.
    EXPECT_TRUE(Lines(second->activityLog).filter(QStringLiteral("invited")).isEmpty());
}

// One slot through the ways a connection goes, each step starting where the last ended: the
// statuses it passes through, and the roster, which holds users only while the bot is in a channel.
TEST_F(BotHostTest, StatusFollowsTheConnectionAndTheRosterEmptiesWhenItEnds) {
    BotSlot* slot = AddBot("alpha");
    QStringList statuses;
    // An ASSERT inside the lambda leaves only the lambda, not the test.
    QObject::connect(&host, &BotHost::SlotStateChanged, &host, [&](int n) {
        ASSERT_EQ(n, 1);
        statuses << slot->status.Text();
    });
    const struct {
        const char* step;
        std::function<void()> act;
        QStringList passes; // the statuses, the last one the step ends in
        int rows;
    } steps[] = {
        {"logon", [&] { slot->bncs.Connect(); },
         {"Connecting...", "Logged on, not in a channel", "In channel: Op Halcyon"}, 3},
        {"a refused command is no error of the connection",
         [&] {
             server.Send(0x0F, FakeBattleNet::ChatEvent(0x13, 0, 0, {}, "That user is not banned."));
             server.Send(0x0F, FakeBattleNet::ChatEvent(0x07, 0, 0, "HalcyonBot", "Void"));
             // After moving to "Void", the bot's own listing is the single row.
             server.Send(0x0F, FakeBattleNet::ChatEvent(0x01, 0, 0, "HalcyonBot", "RATS"));
         },
         {"In channel: Void"}, 1},
        {"the server ends it", [&] { server.CloseClient(); }, {"Error: Disconnected by the server."}, 0},
        {"a refused password",
         [&] {
             slot->bncs.Password = "wrong";
             slot->bncs.Connect();
         },
         {"Connecting...", "Error: Invalid password!"}, 0},
        {"the operator ends it",
         [&] {
             slot->bncs.Password = "Secret1";
             slot->bncs.Connect();
             // The step waits for the channel and the full roster, so the operator's disconnect
             // comes after every logon status.
             ASSERT_TRUE(WaitUntil([&] { return slot->status.state == SlotState::InChannel; }));
             ASSERT_TRUE(WaitUntil([&] { return slot->roster.rowCount() == 3; }));
             host.MenuDisconnect();
         },
         {"Connecting...", "Logged on, not in a channel", "In channel: Op Halcyon", "Offline"}, 0},
        {"no server listening",
         [&] {
             // Port 1 on localhost has nothing listening, which produces the refusal status.
             slot->bncs.Server = "127.0.0.1:1";
             slot->bncs.Connect();
         },
         {"Connecting...", "Error: Connection refused"}, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        statuses.clear();
        step.act();
        // Waiting for at least the expected number of statuses, then barrier-waiting while still
        // online, lets any extra status arrive so the exact comparison catches it.
        ASSERT_TRUE(WaitUntil([&] { return statuses.size() >= step.passes.size(); })) << statuses.join('|').toStdString();
        if (slot->bncs.IsOnline)
            KeepAliveBarrier(server);
        EXPECT_EQ(statuses, step.passes);
        EXPECT_EQ(slot->roster.rowCount(), step.rows);
        // SlotsInChannel counts this slot only while its status is InChannel.
        EXPECT_EQ(host.SlotsInChannel(), slot->status.state == SlotState::InChannel ? 1 : 0);
    }
}
