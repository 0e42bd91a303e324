/*
 * Drives the chat client against a scripted server and a fake logon service (FakeBattleNet),
 * checking the exact bytes sent and the signals raised. Each test sets client fields, calls
 * Connect, then waits on a QSignalSpy or on a frame id before it checks anything. Proofs are
 * recomputed here with HashData from the server's token, so a test fails if the client hashes
 * anything differently. LogonTest adds a working account, PingTypeTest varies the keep-alive mode,
 * War3LogonTest switches to the key-exchange logon, and BrokenProvider replaces the client's key
 * provider.
 */
#include "support/CaseName.h"
#include "ClientFixture.h"

#include "client/HashData.h"
#include "client/LogonProofProvider.h"

namespace {

// Builds the expected first frame. The body is 54 bytes: four 4-byte fields (16), twenty zero
// bytes (36), "USA\0" (40) and "United States\0" (54). ChatFrame brings it to the 58 bytes checked
// below.
QByteArray Announcement(const char* reversedProduct, quint8 version) {
    QByteArray body = MakeDWORD(0) + "68XI" + reversedProduct + MakeDWORD(version);
    body += QByteArray(20, '\0');
    body += QByteArrayLiteral("USA") + '\0' + "United States" + '\0';
    return PacketBuilder::ChatFrame(0x50, body);
}

} // namespace

// The product goes into the announcement reversed, so the fixture's default "STAR" appears as
// "RATS", and the text "1A" becomes the single byte 0x1A.
TEST_F(ClientTest, AnnouncementIsByteExact) {
    client.Verbyte = "1A";
    ConnectUntilAnnounced();
    const QByteArray frame = server.frames.first().raw;
    EXPECT_EQ(frame, Announcement("RATS", 0x1A));
    EXPECT_EQ(frame.size(), 58);
}

// Each pair has one field the client cannot use. Every case must raise exactly one BNetError,
// close the connection and put no frame on the wire. The spy is made anew for each case, so the
// count of 1 applies to that case only.
TEST_F(ClientTest, UnusableVersionByteOrProductIsReportedAndNothingMalformedIsSent) {
    const std::pair<const char*, const char*> cases[] = {{"", "STAR"}, {"zz", "STAR"}, {"123456789", "STAR"},
                                                         {"1A", "STA"}, {"1A", ""}};
    for (const auto& [verbyte, product] : cases) {
        client.Verbyte = verbyte;
        client.Product = product;
        QSignalSpy errors(&client, &BNCS::BNetError);
        client.Connect();
        ASSERT_TRUE(WaitUntil([&] { return errors.count() == 1; })) << verbyte << " " << product;
        EXPECT_FALSE(client.IsOnline);
        EXPECT_TRUE(server.WaitForClose());
        EXPECT_TRUE(server.frames.isEmpty());
    }
}

// A full logon against a server that behaves like the real ones.
class LogonTest : public ClientTest {
protected:
    // The account password is lower-case while the fixture's client password differs only in case.
    // Logon therefore succeeds only if the client lower-cases the password before hashing.
    LogonTest() : bnet(&server) { bnet.AddAccount("HalcyonBot", "secret1"); }
    FakeBattleNet bnet;
};

TEST_F(LogonTest, HashedPasswordLogonEntersChatAndJoinsTheHomeChannel) {
    QSignalSpy attempt(&client, &BNCS::AttemptLogin);
    QSignalSpy loggedIn(&client, &BNCS::LoggedIn);
    QSignalSpy joined(&client, &BNCS::JoinedChannel);
    QSignalSpy extra(&client, &BNCS::ExtraMessages);
    client.Connect();
    ASSERT_TRUE(WaitUntil([&] { return joined.count() == 1; }));
    EXPECT_EQ(joined[0][0].toByteArray(), "Op Halcyon");
    EXPECT_EQ(client.CurrentChannel, "Op Halcyon");
    ASSERT_EQ(attempt.count(), 1);
    EXPECT_EQ(attempt[0][0].toByteArray(), "HalcyonBot");
    ASSERT_EQ(loggedIn.count(), 1);
    EXPECT_EQ(loggedIn[0][0].toByteArray(), "HalcyonBot");
    EXPECT_EQ(loggedIn[0][1].toByteArray(), "STAR");
    // The server's e-mail request is declined by default.
    EXPECT_EQ(extra.count(), 1);
    EXPECT_TRUE(server.FramesWithId(0x59).isEmpty());

    // The password is hashed lower-cased; the proof uses the server's token.
    ReceivedFrame logon = server.FramesWithId(0x3A).first();
    // The proof is the hash of the client token 0, the server token and the password hash. The
    // whole body is 4 + 4 + 20 + 11 bytes ("HalcyonBot\0").
    const QByteArray proof = HashData(MakeDWORD(0) + MakeDWORD(bnet.serverToken) + HashData("secret1"));
    EXPECT_EQ(logon.body, MakeDWORD(0) + MakeDWORD(bnet.serverToken) + proof + "HalcyonBot" + '\0');

    // Order after the logon: UDP answer, join (flags 1), enter chat, join (flags 2).
    QList<quint8> ids;
    // Keep-alive frames (0x25) depend on PingType and on timing, so they are left out of the order
    // check.
    for (const ReceivedFrame& f : server.frames)
        if (f.id != 0x25)
            ids.append(f.id);
    EXPECT_EQ(ids, (QList<quint8>{0x50, 0x3A, 0x14, 0x0C, 0x0A, 0x0C}));
    EXPECT_EQ(server.FramesWithId(0x14).first().body, "tenb");
    EXPECT_EQ(server.FramesWithId(0x0C)[0].body, MakeDWORD(1) + "Op Halcyon" + '\0');
    EXPECT_EQ(server.FramesWithId(0x0C)[1].body, MakeDWORD(2) + "Op Halcyon" + '\0');
    // The enter-chat body is the name followed by a second, empty string.
    EXPECT_EQ(server.FramesWithId(0x0A).first().body, QByteArray("HalcyonBot") + '\0' + '\0');
}

TEST_F(LogonTest, WrongPasswordIsReportedAndCloses) {
    client.Password = "nope";
    QSignalSpy errors(&client, &BNCS::BNetError);
    QSignalSpy loggedIn(&client, &BNCS::LoggedIn);
    client.Connect();
    ASSERT_TRUE(WaitUntil([&] { return errors.count() == 1; }));
    EXPECT_EQ(errors[0][0].toByteArray(), "Invalid password!");
    EXPECT_FALSE(client.IsOnline);
    EXPECT_TRUE(server.WaitForClose());
    EXPECT_EQ(loggedIn.count(), 0);
}

// Unlike the WAR3 case below, a missing account leaves the connection open. The 50 ms wait gives
// the client time to close if it were going to.
TEST_F(LogonTest, MissingAccountIsReportedAndTheConnectionStaysOpen) {
    client.Username = "nobody";
    QSignalSpy missing(&client, &BNCS::AccountDoesntExist);
    client.Connect();
    ASSERT_TRUE(WaitUntil([&] { return missing.count() == 1; }));
    QTest::qWait(50);
    EXPECT_TRUE(client.IsOnline);
    EXPECT_TRUE(server.HasClient());
    EXPECT_TRUE(server.FramesWithId(0x0C).isEmpty());
}

// Result 7 is not one the client handles. It must raise neither LoggedIn nor BNetError, and it
// must stay online; the 100 ms wait is the window for anything wrong to show.
TEST_F(LogonTest, UnlistedLogonResultLeavesTheClientWaiting) {
    server.onFrame = [this](const ReceivedFrame& f) {
        if (f.id == 0x50)
            server.Send(0x50, MakeDWORD(0) + MakeDWORD(7));
        if (f.id == 0x3A)
            server.Send(0x3A, MakeDWORD(7) + '\0');
    };
    QSignalSpy loggedIn(&client, &BNCS::LoggedIn);
    QSignalSpy errors(&client, &BNCS::BNetError);
    client.Connect();
    ASSERT_TRUE(server.WaitForFrame(0x3A));
    QTest::qWait(100);
    EXPECT_EQ(loggedIn.count(), 0);
    EXPECT_EQ(errors.count(), 0);
    EXPECT_TRUE(client.IsOnline);
}

// Result 6 carries a reason string, which AccountClosed passes on unchanged before the connection
// closes.
TEST_F(LogonTest, AClosedAccountEndsTheConnectionWithTheServersReason) {
    server.onFrame = [this](const ReceivedFrame& f) {
        if (f.id == 0x50)
            server.Send(0x50, MakeDWORD(0) + MakeDWORD(7));
        if (f.id == 0x3A)
            server.Send(0x3A, MakeDWORD(6) + "Account closed." + '\0');
    };
    QSignalSpy loggedIn(&client, &BNCS::LoggedIn);
    QSignalSpy closed(&client, &BNCS::AccountClosed);
    client.Connect();
    ASSERT_TRUE(WaitUntil([&] { return closed.count() == 1; }));
    EXPECT_EQ(closed[0][0].toByteArray(), "Account closed.");
    EXPECT_EQ(loggedIn.count(), 0);
    EXPECT_TRUE(server.WaitForClose());
    EXPECT_FALSE(client.IsOnline);
}

// With D2DV and UseRealm set, logon still raises LoggedIn and sends the UDP answer once. It then
// asks for the realm list (0x40) in place of entering chat (0x0A) or joining (0x0C).
TEST_F(LogonTest, Diablo2WithRealmAsksForTheRealmListInsteadOfChat) {
    client.Product = "D2DV";
    client.UseRealm = true;
    QSignalSpy loggedIn(&client, &BNCS::LoggedIn);
    client.Connect();
    ASSERT_TRUE(server.WaitForFrame(0x40));
    EXPECT_EQ(loggedIn.count(), 1);
    EXPECT_EQ(server.FramesWithId(0x14).size(), 1);
    EXPECT_TRUE(server.FramesWithId(0x0A).isEmpty());
    EXPECT_TRUE(server.FramesWithId(0x0C).isEmpty());
}

// Keep-alive per PingType: (type, answers the server's keep-alives, zero answer right after the
// announcement, UDP answer after logon).
struct PingCase {
    const char* type;
    bool answers;
    bool zeroAtOnce;
    bool udp;
};

class PingTypeTest : public LogonTest, public ::testing::WithParamInterface<PingCase> {};

// The test sends its own keep-alive after the join. The expected answers are built in send order:
// the zero answer (which must be frame 1, right after the announcement at frame 0), the answer to
// the fake's keep-alive, then the echo of the test's value.
TEST_P(PingTypeTest, KeepAliveAndUdpAnswers) {
    const PingCase& c = GetParam();
    client.PingType = c.type;
    QSignalSpy joined(&client, &BNCS::JoinedChannel);
    client.Connect();
    ASSERT_TRUE(WaitUntil([&] { return joined.count() == 1; }));
    server.Send(0x25, Bytes("4e61bc00"));
    QTest::qWait(100);

    QList<QByteArray> keepAlives;
    for (const ReceivedFrame& f : server.FramesWithId(0x25))
        keepAlives.append(f.raw);
    QList<QByteArray> expected;
    if (c.zeroAtOnce) {
        expected.append(Bytes("ff25080000000000"));
        EXPECT_EQ(server.frames.at(1).raw, expected.first()) << "follows the announcement at once";
    }
    if (c.answers) {
        expected.append(PacketBuilder::ChatFrame(0x25, MakeDWORD(bnet.keepAliveValue)));
        expected.append(Bytes("ff2508004e61bc00"));
    }
    EXPECT_EQ(keepAlives, expected);
    EXPECT_EQ(server.FramesWithId(0x14).size(), c.udp ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(PingTypes, PingTypeTest,
                         ::testing::Values(PingCase{"Normal", true, false, true}, PingCase{"", true, false, true},
                                           PingCase{"0ms", false, true, true}, PingCase{"-1ms", false, false, true},
                                           PingCase{"Plug", true, false, false}),
                         [](const auto& info) {
                             // A test name cannot be empty, so the case with no PingType is named
                             // "Unset".
                             const std::string n = info.param.type;
                             return n.empty() ? std::string("Unset") : "Type_" + CaseName(n);
                         });

// The WAR3 key-exchange logon, checked by the server's own computation.
class War3LogonTest : public LogonTest {
protected:
    // Switches to the WAR3 logon. The account is added with a 32-byte value of 0x33 bytes, which
    // the fake uses in its own computation.
    War3LogonTest() {
        client.Product = "WAR3";
        client.Verbyte = "1A";
        bnet.AddWar3Account("HalcyonBot", "Secret1", QByteArray(32, '\x33'));
    }
};

// A WAR3 logon is reported through WAR3Login, not LoggedIn. It enters chat with an empty name (two
// zero bytes), and sends neither the UDP answer nor the hashed-password logon (0x3A).
TEST_F(War3LogonTest, LogsOnEntersChatWithAnEmptyNameAndJoins) {
    QSignalSpy war3(&client, &BNCS::WAR3Login);
    QSignalSpy loggedIn(&client, &BNCS::LoggedIn);
    QSignalSpy joined(&client, &BNCS::JoinedChannel);
    client.Connect();
    ASSERT_TRUE(WaitUntil([&] { return joined.count() == 1; }));
    ASSERT_EQ(war3.count(), 1);
    EXPECT_EQ(war3[0][0].toByteArray(), "Logged in!");
    EXPECT_EQ(loggedIn.count(), 0);
    EXPECT_EQ(bnet.loggedOnAs, "HalcyonBot");
    // Offset 12 is past the 4-byte frame header and two 4-byte fields, where the reversed product
    // sits.
    EXPECT_EQ(server.frames.first().raw.mid(12, 4), "3RAW");
    ReceivedFrame key = server.FramesWithId(0x53).first();
    // The key message is the 32-byte client key followed by "HalcyonBot\0" (11 bytes).
    EXPECT_EQ(key.body.size(), 32 + 11);
    EXPECT_EQ(key.body.mid(32), QByteArray("HalcyonBot") + '\0');
    EXPECT_EQ(server.FramesWithId(0x0A).first().body, QByteArray(2, '\0'));
    EXPECT_TRUE(server.FramesWithId(0x14).isEmpty());
    EXPECT_TRUE(server.FramesWithId(0x3A).isEmpty());
}

// An account made with the older message has only a password hash. The proof message then carries
// exactly HashData of the lower-cased password, 20 bytes.
TEST_F(War3LogonTest, AccountMadeWithTheOlderMessageLogsOnWithThePasswordHash) {
    bnet.AddAccount("HalcyonBot", "Secret1");
    QSignalSpy war3(&client, &BNCS::WAR3Login);
    client.Connect();
    ASSERT_TRUE(WaitUntil([&] { return war3.count() == 1; }));
    EXPECT_EQ(war3[0][0].toByteArray(), "Logged in!");
    EXPECT_EQ(server.FramesWithId(0x54).first().body, HashData("secret1"));
}

TEST_F(War3LogonTest, WrongPasswordIsReportedAndCloses) {
    client.Password = "Secret2";
    QSignalSpy war3(&client, &BNCS::WAR3Login);
    client.Connect();
    ASSERT_TRUE(WaitUntil([&] { return war3.count() == 1; }));
    EXPECT_EQ(war3[0][0].toByteArray(), "Incorrect password!");
    EXPECT_FALSE(client.IsOnline);
    EXPECT_TRUE(server.WaitForClose());
}

TEST_F(War3LogonTest, MissingAccountIsReportedAndCloses) {
    client.Username = "nobody";
    QSignalSpy missing(&client, &BNCS::AccountDoesntExist);
    client.Connect();
    ASSERT_TRUE(WaitUntil([&] { return missing.count() == 1; }));
    EXPECT_FALSE(client.IsOnline);
    EXPECT_TRUE(server.WaitForClose());
}

// The scripted server replaces the fake's answers: status 0 with two 32-byte values, then proof
// result 14. The client must treat 14 as success and go on to join (0x0C).
TEST_F(War3LogonTest, ProofResultFourteenCountsAsLoggedOn) {
    server.onFrame = [this](const ReceivedFrame& f) {
        if (f.id == 0x50)
            server.Send(0x50, MakeDWORD(2) + MakeDWORD(7));
        if (f.id == 0x53)
            server.Send(0x53, MakeDWORD(0) + QByteArray(32, '\x01') + QByteArray(32, '\x02'));
        if (f.id == 0x54)
            server.Send(0x54, MakeDWORD(14) + QByteArray(20, '\0'));
    };
    QSignalSpy war3(&client, &BNCS::WAR3Login);
    client.Connect();
    ASSERT_TRUE(WaitUntil([&] { return war3.count() == 1; }));
    EXPECT_EQ(war3[0][0].toByteArray(), "Logged in!");
    EXPECT_TRUE(server.WaitForFrame(0x0C));
}

// A provider that fails, or answers with values of the wrong size.
class BrokenProvider : public LogonProofProvider {
public:
    // A null key makes RequestClientKey fail with ProviderFailed; any other key, whatever its
    // size, is returned through ClientKeyReady. RequestClientProof never answers.
    QByteArray key;
    void RequestClientKey(const QByteArray&, const QByteArray&) override {
        if (key.isNull())
            emit ProviderFailed(QStringLiteral("the key service is down"));
        else
            emit ClientKeyReady(key);
    }
    void RequestClientProof(const QByteArray&, const QByteArray&) override {}
};

// The null key stands for a failing provider and the 31-byte key for a wrong size. Each must raise
// a BNetError with the "WAR3 logon failed: " prefix, take the client offline and send no key
// message. The same client is reconnected for the second case.
TEST_F(War3LogonTest, ProviderFailureIsReportedAndClosesInsteadOfHanging) {
    BrokenProvider provider;
    client.SetLogonProofProvider(&provider);
    for (const QByteArray& key : {QByteArray(), QByteArray(31, 'k')}) {
        provider.key = key;
        QSignalSpy errors(&client, &BNCS::BNetError);
        client.Connect();
        ASSERT_TRUE(WaitUntil([&] { return errors.count() == 1; }));
        EXPECT_TRUE(errors[0][0].toByteArray().startsWith("WAR3 logon failed: "));
        EXPECT_FALSE(client.IsOnline);
        EXPECT_TRUE(server.FramesWithId(0x53).isEmpty());
    }
}

// The second Connect starts before the provider's first answer arrives. Only one key message
// (0x53) may reach the server, so an answer tied to the dropped connection must be discarded.
TEST_F(War3LogonTest, AnswerForAnEarlierConnectionIsNotSent) {
    // The reply to the first announcement arrives, then the client reconnects before the provider answers.
    client.Connect();
    ASSERT_TRUE(server.WaitForFrame(0x50));
    bnet.keepAliveBeforeReply = false;
    client.Connect();
    QSignalSpy war3(&client, &BNCS::WAR3Login);
    ASSERT_TRUE(WaitUntil([&] { return war3.count() == 1; }));
    EXPECT_EQ(war3[0][0].toByteArray(), "Logged in!");
    EXPECT_EQ(server.FramesWithId(0x53).size(), 1);
}
