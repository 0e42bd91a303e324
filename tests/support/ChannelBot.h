#pragma once

#include "support/FakeBattleNet.h"
#include "support/ScriptedChatServer.h"
#include "support/TestBot.h"
#include "support/Wait.h"

#include "bot/BotHost.h"
#include "bot/BotSlot.h"
#include "bot/ProfileLoader.h"
#include "commands/CommandProcessor.h"
#include "packet/PacketBuilder.h"
#include "profiles/IniFile.h"
#include "profiles/ProfileName.h"
#include "profiles/ProfileStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// A program folder with the profile "alpha" loaded into slot 1 and connected, from the menu, to a
// scripted server that answers like a real one; the bot is in its channel and the command
// processor listens. The queue's timer is held, so that what the bot queues stays to be read.
class ChannelBot : public ::testing::Test {
protected:
    ChannelBot() : host(dir.path()), commands(host), bnet(&server) {
        bnet.AddAccount("HalcyonBot", "Secret1");
        QString error;
        EXPECT_EQ(CreateProfile(dir.path(), "alpha", &error), "alpha") << error.toStdString();
        EXPECT_TRUE(PointProfileAt(SettingsFile(dir.path(), "alpha"), server.Address()));
    }

    void SetUp() override {
        ASSERT_EQ(LoadNewProfile(host, "alpha"), 1);
        slot = host.Slot(1);
        HoldQueue(true);
        host.MenuConnect();
        ASSERT_TRUE(WaitUntil([&] { return slot->roster.rowCount() > 0; }));
        Barrier();
    }

    // Events as the server sends them; Barrier() waits until the bot has handled them.
    void Send(qint32 id, const QByteArray& name, const QByteArray& text, qint32 flags = 0, qint32 ping = 0) {
        server.Send(0x0F, FakeBattleNet::ChatEvent(id, flags, ping, name, text));
    }
    void Join(const QByteArray& name, qint32 ping = 0, qint32 flags = 0) {
        Send(0x02, name, "RATS 0 0 0 0 0 0 0 0 RATS", flags, ping);
    }
    void Talk(const QByteArray& name, const QByteArray& text) { Send(0x05, name, text); }
    void Leave(const QByteArray& name) { Send(0x03, name, {}); }
    void Info(const QByteArray& text) { Send(0x12, {}, text); }
    void Barrier() { KeepAliveBarrier(server); }

    // The queue's timer still runs, but its ticks send nothing while held.
    void HoldQueue(bool hold) { slot->queueTimer.blockSignals(hold); }

    QList<QByteArray> Queued() const { return slot->outputQueue.Lines(); }
    // What the bot said at once (not through the queue) since the last call.
    QList<QByteArray> SaidAtOnce() {
        const QList<QByteArray> said = bnet.chat.mid(m_saidSeen);
        m_saidSeen = bnet.chat.size();
        return said;
    }

    void SetSetting(const char* key, const QByteArray& value) {
        ASSERT_TRUE(WriteIniValue("Settings", key, value, host.SettingsPath(1)));
    }

    QTemporaryDir dir;
    BotHost host;
    CommandProcessor commands;
    ScriptedChatServer server;
    FakeBattleNet bnet;
    BotSlot* slot = nullptr;

private:
    qsizetype m_saidSeen = 0;
};
