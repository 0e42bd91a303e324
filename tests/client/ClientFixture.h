#pragma once

#include "support/FakeBattleNet.h"
#include "support/ScriptedChatServer.h"
#include "support/TestBot.h"
#include "support/Wait.h"

#include "client/BNCS.h"
#include "packet/Conversions.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

// A client set up as profile loading leaves it, pointed at a scripted server.
class ClientTest : public ::testing::Test {
protected:
    ClientTest() { SetUpTestBot(client, server); }

    // Connects and waits for the announcement, leaving the rest of the logon to the test.
    void ConnectUntilAnnounced() {
        client.Connect();
        ASSERT_TRUE(server.WaitForFrame(0x50));
    }

    static QByteArray Bytes(const char* hex) { return QByteArray::fromHex(hex); }

    ScriptedChatServer server;
    BNCS client;
};
