/*
 * Tests the reconnect schedule on its own and then the bot's reconnect behaviour against a
 * scripted server that drops the client. ReconnectPolicy is fed a random draw that the test can
 * change between calls. The Reconnecting fixture shortens the waits and counts matching log rows,
 * so each test can drop the connection and then check the new connections, the timer and the log.
 * Refusal cases run as one parameterised test, each changing the account or the password before
 * the drop.
 */
#include "support/ChannelBot.h"

#include "bot/Reconnect.h"

namespace {

TEST(ReconnectPolicy, WaitsDoubleToFiveMinutesSpreadByAFifthAndStartOverAfterASteadyConnection) {
    double draw = 0.5;
    // The lambda reads draw by reference, so each later assignment to draw sets the spread of the
    // next wait.
    ReconnectPolicy policy([&] { return draw; });
    // With a draw of 0.5 there is no spread: the base doubles from 5000 and stops at the 300000
    // cap.
    for (int expected : {5000, 10000, 20000, 40000, 80000, 160000, 300000, 300000})
        EXPECT_EQ(policy.NextWaitMs(), expected);
    EXPECT_EQ(policy.Tries(), 8);

    // One millisecond short of SteadyMs leaves the count of tries as it was, so the wait stays at
    // the cap.
    policy.ConnectionEnded(ReconnectPolicy::SteadyMs - 1);
    EXPECT_EQ(policy.NextWaitMs(), 300000) << "a connection that did not last keeps the long wait";
    // The bound is inclusive: exactly SteadyMs resets the tries to zero.
    policy.ConnectionEnded(ReconnectPolicy::SteadyMs);
    EXPECT_EQ(policy.Tries(), 0);

    draw = 0.0;
    // The first try's 5000 spread down by a fifth: 5000 × 0.8 = 4000.
    EXPECT_EQ(policy.NextWaitMs(), 4000);
    draw = 0.999999;
    // The second try's base of 10000 spread up by nearly a fifth gives 12000.
    EXPECT_EQ(policy.NextWaitMs(), 12000);
}

// The scripted server ends the connection; the bot's profile decides whether it comes back.
class Reconnecting : public ChannelBot {
protected:
    void SetUp() override {
        ChannelBot::SetUp();
        // Short waits let a reconnect happen well within the tests' waiting limits.
        slot->reconnect.SetWaits(50, 200);
    }
    // contains() yields a bool, so a row adds at most one to the count, however often the text
    // appears in it.
    int Said(const QString& text) const {
        int said = 0;
        for (int row = 0; row < slot->activityLog.rowCount(); ++row)
            said += slot->activityLog.data(slot->activityLog.index(row)).toString().contains(text);
        return said;
    }
};

TEST_F(Reconnecting, ALostConnectionComesBackIntoItsChannelWhenTheSwitchIsOn) {
    SetSetting("Reconnect", "True");
    const int before = server.connections;
    server.CloseClient();
    // Back means a new connection, online again, and a channel joined.
    ASSERT_TRUE(WaitUntil([&] { return server.connections > before && slot->bncs.IsOnline && !bnet.channel.isEmpty(); }));
    EXPECT_EQ(Said("(1) Trying again in "), 1);
    EXPECT_EQ(Said(" seconds (try 1)."), 1);
}

TEST_F(Reconnecting, IsOffByDefault) {
    const int before = server.connections;
    server.CloseClient();
    ASSERT_TRUE(WaitUntil([&] { return !slot->bncs.IsOnline; }));
    // This is longer than the longest wait set in SetUp, so any try would already have shown up.
    QTest::qWait(300);
    EXPECT_EQ(server.connections, before);
    EXPECT_FALSE(slot->reconnectTimer.isActive());
    EXPECT_EQ(Said("Trying again"), 0);
}

TEST_F(Reconnecting, DisconnectFromTheMenuCancelsAPendingTry) {
    SetSetting("Reconnect", "True");
    // A wait long enough that the try is still pending when the menu disconnect comes.
    slot->reconnect.SetWaits(400, 400);
    const int before = server.connections;
    server.CloseClient();
    ASSERT_TRUE(WaitUntil([&] { return slot->reconnectTimer.isActive(); }));
    host.MenuDisconnect();
    EXPECT_FALSE(slot->reconnectTimer.isActive());
    // This is past the 400 ms wait, so a try that was not cancelled would have connected.
    QTest::qWait(600);
    EXPECT_EQ(server.connections, before);
}

// Another program logs the same account on and pushes this one off, again and again: after the third
// connection that the server ended within a minute of the logon, the bot stops trying.
TEST_F(Reconnecting, AnAccountPushedOffThreeTimesSoonAfterLogonIsNotTriedAgain) {
    SetSetting("Reconnect", "True");
    const QString stop = "(1) Not trying again: the account keeps being logged on elsewhere.";
    for (int pushed = 1; pushed <= 3; ++pushed) {
        SCOPED_TRACE(pushed);
        server.CloseClient();
        if (pushed < 3) {
            // The first logon's join is already in the log, so after push n there are n + 1 joins.
            ASSERT_TRUE(WaitUntil([&] { return Said("(1) Joined channel: ") == pushed + 1; }));
        }
    }
    ASSERT_TRUE(WaitUntil([&] { return Said(stop) == 1; }));
    const int connections = server.connections;
    QTest::qWait(400);
    EXPECT_EQ(server.connections, connections);
    EXPECT_FALSE(slot->reconnectTimer.isActive());
}

// An answer that trying again cannot change: one try, the answer and the reason logged, no more.
struct RefusedLogon {
    const char* what;
    std::function<void(BotHost&, FakeBattleNet&)> change;
    const char* answer;
    const char* reason;
};

class RefusedLogons : public Reconnecting, public ::testing::WithParamInterface<RefusedLogon> {};

TEST_P(RefusedLogons, StopAfterOneTry) {
    SetSetting("Reconnect", "True");
    GetParam().change(host, bnet);
    const int before = server.connections;
    server.CloseClient();
    ASSERT_TRUE(WaitUntil([&] { return Said(QStringLiteral("Not trying again: %1.").arg(GetParam().reason)) == 1; }));
    EXPECT_EQ(Said(GetParam().answer), 1);
    QTest::qWait(400);
    // Exactly one new connection: the single try that got the refusal.
    EXPECT_EQ(server.connections, before + 1);
    EXPECT_FALSE(slot->reconnectTimer.isActive());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RefusedLogons,
    ::testing::Values(
        RefusedLogon{"WrongPassword",
                     [](BotHost& host, FakeBattleNet&) {
                         ASSERT_TRUE(WriteIniValue("Login", "Password", "Wrong1", host.SettingsPath(1)));
                     },
                     "(1) Invalid password!", "the password was refused"},
        RefusedLogon{"NoSuchAccount", [](BotHost&, FakeBattleNet& bnet) { bnet.accounts.clear(); },
                     "(1) Account doesn't exist!", "the account does not exist"},
        RefusedLogon{"ClosedAccount",
                     [](BotHost&, FakeBattleNet& bnet) {
                         bnet.accounts["halcyonbot"].closed = true;
                         bnet.accounts["halcyonbot"].closedBecause = "Closed for spam";
                     },
                     "(1) This account is closed: Closed for spam", "the account is closed"}),
    [](const ::testing::TestParamInfo<RefusedLogon>& info) { return std::string(info.param.what); });

} // namespace
