#include "support/TestBot.h"
#include "support/FakeBattleNet.h"
#include "support/LogTexts.h"
#include "support/ScriptedChatServer.h"
#include "support/Wait.h"

#include "bot/BotHost.h"
#include "bot/BotSlot.h"
#include "bot/LogonScheduler.h"
#include "bot/ProfileLoader.h"
#include "profiles/IniFile.h"
#include "profiles/ProfileName.h"
#include "profiles/ProfileStore.h"

#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class LogonGate : public ::testing::Test {
protected:
    LogonGate() : host(dir.path()) {}

    // A profile logging on to the server at address; returns its slot.
    int AddBot(const QByteArray& name, const QByteArray& address) {
        QString error;
        EXPECT_EQ(CreateProfile(dir.path(), name, &error), name);
        EXPECT_TRUE(PointProfileAt(SettingsFile(dir.path(), name), address));
        return LoadNewProfile(host, name);
    }
    int Said(int slot, const QString& text) const {
        return int(LogTexts(host.Slot(slot)->activityLog).count(text));
    }

    QTemporaryDir dir;
    BotHost host;
};

// Started together, the bots log on a few at a time, and every one of them gets in.
TEST_F(LogonGate, BotsStartedTogetherLogOnAFewAtATimeAndAllGetIn) {
    constexpr int Bots = LogonScheduler::MaxInFlight + 5;
    std::vector<std::unique_ptr<ScriptedChatServer>> servers;
    std::vector<std::unique_ptr<FakeBattleNet>> nets;
    for (int i = 0; i < Bots; ++i) {
        servers.push_back(std::make_unique<ScriptedChatServer>());
        nets.push_back(std::make_unique<FakeBattleNet>(servers.back().get()));
        nets.back()->AddAccount("HalcyonBot", "Secret1");
        ASSERT_EQ(AddBot("bot" + QByteArray::number(i), servers.back()->Address()), i + 1);
    }
    for (int slot = 1; slot <= Bots; ++slot)
        host.ConnectSlot(slot, false);
    int started = 0, waiting = 0;
    for (int slot = 1; slot <= Bots; ++slot) {
        started += Said(slot, QStringLiteral("(%1) Connecting...").arg(slot));
        waiting += Said(slot, QStringLiteral("(%1) Waiting to connect while %2 other bots log on.")
                                  .arg(slot)
                                  .arg(LogonScheduler::MaxInFlight));
    }
    EXPECT_EQ(started, LogonScheduler::MaxInFlight);
    EXPECT_EQ(waiting, Bots - LogonScheduler::MaxInFlight);
    ASSERT_TRUE(WaitUntil([&] {
        for (const auto& net : nets)
            if (net->channel.isEmpty())
                return false;
        return true;
    }, 10000));
    for (const auto& server : servers)
        EXPECT_EQ(server->connections, 1) << "none tried twice";
}

// A server that takes the connection and never answers: the logon is given up with a red line
// and counts as a lost connection, which "Reconnect" tries again; the turn goes to the next bot.
TEST_F(LogonGate, ALogonWithoutAnAnswerIsGivenUpAndTriedAgain) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const int slot = AddBot("silent", "127.0.0.1:" + QByteArray::number(silent.serverPort()));
    ASSERT_TRUE(WriteIniValue("Settings", "Reconnect", "True", host.SettingsPath(slot)));
    host.Slot(slot)->logonTimer.setInterval(300);
    host.Slot(slot)->reconnect.SetWaits(100, 100);
    host.ConnectSlot(slot, false);
    ASSERT_TRUE(WaitUntil([&] { return Said(slot, "(1) The server did not answer the logon within 0.3 s.") == 1; }));
    ASSERT_TRUE(WaitUntil([&] { return Said(slot, "(1) Connecting...") == 2; }, 3000)) << "tried again";
    EXPECT_TRUE(host.Slot(slot)->logonInFlight);
    host.MenuDisconnect();
    EXPECT_FALSE(host.Slot(slot)->logonInFlight) << "the turn is given back";
}

} // namespace
