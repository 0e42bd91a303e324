/*
 * Tests the BNCS client against a FakeBattleNet that runs on the fixture's scripted server and
 * knows one account. It covers account creation, password changes, the e-mail prompt, and profile,
 * friends and channel requests. Frames the client sends are checked byte for byte as the server
 * received them. Frames the server sends are followed by a chat event carrying "marker"; its Info
 * signal shows the client has handled everything sent before it, so the absence of a signal can be
 * asserted without a blind wait.
 */
#include "ClientFixture.h"

#include "client/HashData.h"

#include <QElapsedTimer>

class AccountTest : public ClientTest {
protected:
    // The fake is built on the fixture's server and given the account that the client logs on with
    // unless a test changes the name.
    AccountTest() : bnet(&server) { bnet.AddAccount("HalcyonBot", "Secret1"); }

    // Connects and waits until the logon is through and the bot is in its channel.
    void LogOn() {
        QSignalSpy joined(&client, &BNCS::JoinedChannel);
        client.Connect();
        ASSERT_TRUE(WaitUntil([&] { return joined.count() == 1; }));
    }

    FakeBattleNet bnet;
};

TEST_F(AccountTest, CreatedAccountIsLoggedOnHalfASecondLater) {
    client.Username = "NewBot";
    client.Password = "Fresh9";
    // When the fake reports the account missing, the handler asks for it to be made with the
    // client's own password and name, in that argument order.
    QObject::connect(&client, &BNCS::AccountDoesntExist, &client,
                     [this] { client.CreateAccount(client.Password, client.Username); });
    QSignalSpy created(&client, &BNCS::CreatedAccount);
    QSignalSpy joined(&client, &BNCS::JoinedChannel);
    QElapsedTimer sinceCreated;
    QObject::connect(&client, &BNCS::CreatedAccount, [&] { sinceCreated.start(); });
    client.Connect();

    ReceivedFrame request;
    ASSERT_TRUE(server.WaitForFrame(0x3D, &request));
    // The request body is the hash of the lowercased password, then the name and a NUL: Fresh9 is
    // hashed as fresh9.
    EXPECT_EQ(request.body, HashData("fresh9") + "NewBot" + '\0');
    ASSERT_TRUE(WaitUntil([&] { return created.count() == 1; }));
    EXPECT_EQ(created[0][0].toByteArray(), "NewBot");
    EXPECT_EQ(created[0][1].toByteArray(), "Fresh9");
    ASSERT_TRUE(server.WaitForFrame(0x3A));
    // The logon frame 0x3A must come at least 400 ms after creation is reported; the margin below
    // half a second allows for timer slack.
    EXPECT_GE(sinceCreated.elapsed(), 400);
    ASSERT_TRUE(WaitUntil([&] { return joined.count() == 1; }));
    EXPECT_EQ(bnet.loggedOnAs, "NewBot");
}

TEST_F(AccountTest, CreationFailuresAreReportedWithTheClientsUsername) {
    // Statuses 2, 3, 4 and 6 map to their texts; 1, 5 and -1 raise no failure signal. No status
    // raises CreatedAccount, which is checked after the loop.
    const std::pair<qint32, const char*> cases[] = {
        {2, "Name contained invalid characters!"},
        {3, "Name contained a bad word!"},
        {4, "Account already exists!"},
        {6, "Name did not contain enough alphanumeric characters!"},
        {1, nullptr},
        {5, nullptr},
        {-1, nullptr},
    };
    ConnectUntilAnnounced();
    server.onFrame = nullptr;
    QSignalSpy failures(&client, &BNCS::AccountCreateFailure);
    QSignalSpy created(&client, &BNCS::CreatedAccount);
    for (const auto& [status, text] : cases) {
        failures.clear();
        server.Send(0x3D, MakeDWORD(status));
        server.Send(0x0F, FakeBattleNet::ChatEvent(0x12, 0, 0, {}, "marker"));
        // Made after the sends, so it counts only the Info raised by this round's marker.
        QSignalSpy info(&client, &BNCS::Info);
        ASSERT_TRUE(WaitUntil([&] { return info.count() == 1; }));
        if (!text) {
            EXPECT_EQ(failures.count(), 0) << status;
            continue;
        }
        ASSERT_EQ(failures.count(), 1) << status;
        EXPECT_EQ(failures[0][0].toByteArray(), text);
        // The name comes from the client's Username; the server's reply carries only the status.
        EXPECT_EQ(failures[0][1].toByteArray(), "HalcyonBot");
    }
    // Waits past the half-second delay so that any logon or creation the statuses might have
    // scheduled would have appeared.
    QTest::qWait(600);
    EXPECT_EQ(created.count(), 0);
    EXPECT_EQ(server.FramesWithId(0x3A).size(), 1) << "only the logon of the connection itself";
}

TEST_F(AccountTest, LogonAfterCreationIsDroppedWhenTheConnectionIsGone) {
    ConnectUntilAnnounced();
    server.onFrame = nullptr;
    QSignalSpy created(&client, &BNCS::CreatedAccount);
    // Status 0 reports the account made and starts the half-second wait before logon.
    server.Send(0x3D, MakeDWORD(0));
    ASSERT_TRUE(WaitUntil([&] { return created.count() == 1; }));
    // Reconnects within that half second. The logon that was waiting must not be sent on the new
    // connection.
    client.Connect();
    // Waits for the new connection's first frame, 0x50, then lets more than the delay pass.
    ASSERT_TRUE(server.WaitForFrame(0x50));
    QTest::qWait(700);
    EXPECT_TRUE(server.FramesWithId(0x3A).isEmpty());
}

TEST_F(AccountTest, PasswordChangeOfALoggedOnBotReconnectsChangesAndLogsOnWithTheNewPassword) {
    LogOn();
    QSignalSpy results(&client, &BNCS::ChangePasswordResult);
    QSignalSpy joined(&client, &BNCS::JoinedChannel);
    client.ChangePassword("HalcyonBot", "Secret1", "Better2");
    ReceivedFrame change;
    ASSERT_TRUE(server.WaitForFrame(0x31, &change));
    // The old password's proof is the hash of a 0 dword, the server's token and the hash of the
    // lowercased old password. The frame then adds the new password's hash and the account name.
    const QByteArray oldProof = HashData(MakeDWORD(0) + MakeDWORD(bnet.serverToken) + HashData("secret1"));
    EXPECT_EQ(change.body, MakeDWORD(0) + MakeDWORD(bnet.serverToken) + oldProof + HashData("better2") +
                               "HalcyonBot" + '\0');
    EXPECT_EQ(server.FramesWithId(0x3A).size(), 0) << "no logon before the change";
    ASSERT_TRUE(WaitUntil([&] { return joined.count() == 1; }));
    ASSERT_EQ(results.count(), 1);
    EXPECT_EQ(results[0][0].toByteArray(), "Successfully changed password!");
    // On success the client keeps the new password as typed, Better2, for later logons.
    EXPECT_EQ(client.Password, "Better2");

    // The server now takes the new password and refuses the old one.
    client.Password = "Secret1";
    QSignalSpy errors(&client, &BNCS::BNetError);
    client.Connect();
    ASSERT_TRUE(WaitUntil([&] { return errors.count() == 1; }));
    EXPECT_EQ(errors[0][0].toByteArray(), "Invalid password!");
    // Logon with "better2" succeeds because the password is hashed in lower case.
    client.Password = "better2";
    LogOn();
}

TEST_F(AccountTest, RefusedPasswordChangeIsReportedAndTheBotLogsOnAsBefore) {
    LogOn();
    QSignalSpy results(&client, &BNCS::ChangePasswordResult);
    QSignalSpy joined(&client, &BNCS::JoinedChannel);
    client.ChangePassword("HalcyonBot", "wrong", "Better2");
    ASSERT_TRUE(WaitUntil([&] { return joined.count() == 1; }));
    ASSERT_EQ(results.count(), 1);
    EXPECT_EQ(results[0][0].toByteArray(), "Failed to change password!");
    // A refused change leaves the client's password as it was.
    EXPECT_EQ(client.Password, "Secret1");
}

TEST_F(AccountTest, PasswordChangeBeforeLogonGoesOutOnTheOpenConnection) {
    client.Username = "nobody";
    QSignalSpy missing(&client, &BNCS::AccountDoesntExist);
    client.Connect();
    ASSERT_TRUE(WaitUntil([&] { return missing.count() == 1; }));
    QSignalSpy results(&client, &BNCS::ChangePasswordResult);
    client.ChangePassword("HalcyonBot", "Secret1", "Other3");
    ASSERT_TRUE(WaitUntil([&] { return results.count() == 1; }));
    EXPECT_EQ(results[0][0].toByteArray(), "Successfully changed password!");
    // One connection: the change went out on the connection that had found "nobody" missing.
    EXPECT_EQ(server.connections, 1);
    // The fake's accounts are keyed by the lowercased name.
    EXPECT_EQ(bnet.accounts["halcyonbot"].passwordHash, HashData("other3"));
}

TEST_F(AccountTest, UnknownPasswordChangeResultRaisesNothing) {
    ConnectUntilAnnounced();
    server.onFrame = nullptr;
    QSignalSpy results(&client, &BNCS::ChangePasswordResult);
    QSignalSpy info(&client, &BNCS::Info);
    // A status of 7 and a frame with no body: neither raises ChangePasswordResult.
    server.Send(0x31, MakeDWORD(7));
    server.Send(0x31, {});
    server.Send(0x0F, FakeBattleNet::ChatEvent(0x12, 0, 0, {}, "marker"));
    ASSERT_TRUE(WaitUntil([&] { return info.count() == 1; }));
    EXPECT_EQ(results.count(), 0);
}

TEST_F(AccountTest, EmailRequestIsAnsweredOnlyWhenTheHostAllowsIt) {
    QSignalSpy extra(&client, &BNCS::ExtraMessages);
    QSignalSpy setEmail(&client, &BNCS::SetEmail);
    LogOn();
    // With RegEmail off, the request at logon is declined with a message and no 0x59 answer.
    ASSERT_EQ(extra.count(), 1);
    EXPECT_EQ(extra[0][0].toByteArray(),
              "You chose not to register this account, you will be prompted again next time you log in.");
    EXPECT_TRUE(server.FramesWithId(0x59).isEmpty());

    // Once RegEmail is on, the next request is answered with the address and a NUL, and SetEmail
    // is raised with it.
    client.RegEmail = true;
    client.Email = "op@example.org";
    server.Send(0x59, {});
    ReceivedFrame frame;
    ASSERT_TRUE(server.WaitForFrame(0x59, &frame));
    EXPECT_EQ(frame.body, QByteArray("op@example.org") + '\0');
    ASSERT_EQ(setEmail.count(), 1);
    EXPECT_EQ(setEmail[0][0].toByteArray(), "op@example.org");
}

TEST_F(AccountTest, RequestsAreByteExact) {
    LogOn();
    client.RequestProfile("bob");
    client.WriteProfile("m", "30", "Here", "Text");
    client.RequestFriends();
    client.RequestChannels();
    ReceivedFrame frame;
    ASSERT_TRUE(server.WaitForFrame(0x26, &frame));
    // The request carries three dwords, the name and four keys. Description is capitalised in this
    // request but lower case in the write below, and the bytes must match exactly.
    EXPECT_EQ(frame.body, MakeDWORD(1) + MakeDWORD(4) + MakeDWORD(1) + "bob" + '\0' + "profile\\sex" + '\0' +
                              "profile\\age" + '\0' + "profile\\location" + '\0' + "profile\\Description" + '\0');
    ASSERT_TRUE(server.WaitForFrame(0x27, &frame));
    EXPECT_EQ(frame.body, MakeDWORD(1) + MakeDWORD(4) + "HalcyonBot" + '\0' + "profile\\sex" + '\0' +
                              "profile\\age" + '\0' + "profile\\location" + '\0' + "profile\\description" + '\0' +
                              "m" + '\0' + "30" + '\0' + "Here" + '\0' + "Text" + '\0');
    ASSERT_TRUE(server.WaitForFrame(0x65, &frame));
    // The frame has no body: the raw frame is just its four header bytes.
    EXPECT_EQ(frame.raw, Bytes("ff650400"));
    ASSERT_TRUE(server.WaitForFrame(0x0B, &frame));
    EXPECT_EQ(frame.body, Bytes("00000000"));
}

// Requests made while disconnected are dropped, not queued. By the time the channel request sent
// after connecting arrives, none of the earlier ones has.
TEST_F(AccountTest, RequestsWhileDisconnectedSendNothing) {
    client.RequestProfile("bob");
    client.CreateAccount("pw", "name");
    client.ClanInvite("bob");
    ConnectUntilAnnounced();
    client.RequestChannels();
    ASSERT_TRUE(server.WaitForFrame(0x0B));
    EXPECT_TRUE(server.FramesWithId(0x26).isEmpty());
    EXPECT_TRUE(server.FramesWithId(0x3D).isEmpty());
    EXPECT_TRUE(server.FramesWithId(0x77).isEmpty());
}

TEST_F(AccountTest, ProfileReplyPassesSexLocationAndDescription) {
    ConnectUntilAnnounced();
    server.onFrame = nullptr;
    const QByteArray head = MakeDWORD(1) + MakeDWORD(4) + MakeDWORD(1);
    // After the head come NUL-separated sex, age, location and description. The signal passes sex,
    // location and description, skipping age, and fields that are missing are empty. A text
    // without a NUL still counts as sex. A body with no text after the head, or one shorter than
    // the head, raises nothing.
    const std::pair<QByteArray, const char*> cases[] = {
        {head + "m" + '\0' + "30" + '\0' + "Here" + '\0' + "Text" + '\0', "m|Here|Text|"},
        {head + "m" + '\0' + "30" + '\0', "m|||"},
        {head + "only", "only|||"},
        {head, nullptr},
        {MakeDWORD(1), nullptr},
    };
    QSignalSpy shown(&client, &BNCS::ShowProfile);
    for (const auto& [body, expected] : cases) {
        shown.clear();
        server.Send(0x26, body);
        server.Send(0x0F, FakeBattleNet::ChatEvent(0x12, 0, 0, {}, "marker"));
        QSignalSpy info(&client, &BNCS::Info);
        ASSERT_TRUE(WaitUntil([&] { return info.count() == 1; }));
        if (!expected) {
            EXPECT_EQ(shown.count(), 0);
            continue;
        }
        ASSERT_EQ(shown.count(), 1) << expected;
        QByteArray got;
        for (const QVariant& v : shown[0])
            got += v.toByteArray() + '|';
        EXPECT_EQ(got, expected);
    }
}

TEST_F(AccountTest, FriendsListRaisesOneEventPerCountedEntry) {
    ConnectUntilAnnounced();
    server.onFrame = nullptr;
    QSignalSpy friends(&client, &BNCS::FriendsExtra);
    // Builds one entry: name, NUL, a byte that is 1 in every entry here, the status byte, a
    // four-byte product, then location and a NUL.
    auto entry = [](const QByteArray& name, quint8 status, qint32 product, const QByteArray& where) {
        return name + '\0' + char(1) + char(status) + MakeDWORD(product) + where + '\0';
    };
    // The first body byte is the count of entries: 3.
    server.Send(0x65, QByteArray(1, char(3)) + entry("ann", 2, 0x53544152, "Op Halcyon") + entry("ben", 0, 0, "") +
                          entry("cid", 5, 0x57415233, "Game"));
    ASSERT_TRUE(WaitUntil([&] { return friends.count() == 3; }));
    auto render = [](const QList<QVariant>& a) {
        // Renders count, product, status, name and location; the product prints in decimal, so
        // 0x53544152 shows as 1398030674.
        return QByteArray::number(a[0].toUInt()) + '|' + QByteArray::number(a[1].toInt()) + '|' +
               QByteArray::number(a[2].toUInt()) + '|' + a[3].toByteArray() + '|' + a[4].toByteArray();
    };
    EXPECT_EQ(render(friends[0]), "3|1398030674|2|ann|Op Halcyon");
    EXPECT_EQ(render(friends[1]), "3|0|0|ben|");
    EXPECT_EQ(render(friends[2]), "3|1463898675|5|cid|Game");

    // A list that ends early still gives its counted entries, with what is missing as 0 and empty.
    friends.clear();
    // Count 2 but only a name and one byte follow: ann gets 0 for product and status and an empty
    // location, and the second entry is all 0 and empty.
    server.Send(0x65, QByteArray(1, char(2)) + "ann" + '\0' + char(1));
    ASSERT_TRUE(WaitUntil([&] { return friends.count() == 2; }));
    EXPECT_EQ(render(friends[0]), "2|0|0|ann|");
    EXPECT_EQ(render(friends[1]), "2|0|0||");
}
