/*
 * Exercises the client's clan traffic against a scripted server. This covers outgoing 0x77
 * invites, result texts from 0x77 replies, and 0x79 invitations that are shown through
 * ClanRecvInvite and answered with a 0x79 frame built from the stored invitation. A second bot on
 * its own server checks which invitation record each bot answers from when a record is shared. Cut
 * bodies check that short fields read as empty rather than borrowing later bytes.
 */
#include "ClientFixture.h"

#include <utility>

namespace {

// Two distinct tags, so an answer shows which invitation it came from.
constexpr qint32 GuardTag = 0x4C414843;
constexpr qint32 OtherTag = 0x52485445;

// Another bot, on its own chat server, set up like the fixture's.
struct SecondBot {
    SecondBot() { SetUpTestBot(client, server, "HalcyonTwo", "Secret2"); }
    void Connect() {
        client.Connect();
        ASSERT_TRUE(server.WaitForFrame(0x50));
    }
    ScriptedChatServer server;
    BNCS client;
};

} // namespace

class ClanTest : public ClientTest {
protected:
    // A failed wait for the announcement stops the test here instead of running it unconnected.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(ConnectUntilAnnounced()); }

    // Sends an invitation and waits until the client has shown it.
    static void Invite(ScriptedChatServer& server, BNCS& client, const QByteArray& body) {
        // The spy exists before the frame goes out, so the emission cannot be missed.
        QSignalSpy received(&client, &BNCS::ClanRecvInvite);
        server.Send(0x79, body);
        ASSERT_TRUE(WaitUntil([&] { return received.count() == 1; }));
    }

    static void ExpectAnswer(ScriptedChatServer& server, const QByteArray& body) {
        ReceivedFrame answer;
        ASSERT_TRUE(server.WaitForFrame(0x79, &answer));
        EXPECT_EQ(answer.body, body);
    }
};

TEST_F(ClanTest, InviteSendsTheUserName) {
    client.ClanInvite("bob");
    ReceivedFrame request;
    ASSERT_TRUE(server.WaitForFrame(0x77, &request));
    // A four-byte zero, then the NUL-terminated user name.
    EXPECT_EQ(request.body, MakeDWORD(0) + "bob" + '\0');
}

TEST_F(ClanTest, InvitationResultsAreReportedOnlyWhenKnown) {
    // (reply body, text expected or nullptr)
    const std::pair<QByteArray, const char*> cases[] = {
        {MakeDWORD(7) + '\x00', "Invitation accepted!"},
        {MakeDWORD(7) + '\x04', "Invitation declined!"},
        {MakeDWORD(7) + '\x05', "Failed to invite user!"},
        {MakeDWORD(7) + '\x09', "Clan is full!"},
        {MakeDWORD(7) + '\x01', nullptr},
        {MakeDWORD(7) + '\x07', "You are not authorized to invite users to the clan!"},
        {MakeDWORD(7) + '\x08', "That user does not exist or is already in a clan!"},
        {MakeDWORD(7) + '\xFF', nullptr},
        {MakeDWORD(0), nullptr}, // no result byte
    };
    // Each reply is a four-byte cookie and one result byte. Codes 0, 4, 5, 7, 8 and 9 give a text,
    // while 1, 0xFF and a missing byte raise nothing.
    QSignalSpy results(&client, &BNCS::ClanSendInvite);
    for (const auto& [body, text] : cases) {
        SCOPED_TRACE(body.toHex().toStdString());
        results.clear();
        server.Send(0x77, body);
        ASSERT_NO_FATAL_FAILURE(KeepAliveBarrier(server));
        if (text) {
            ASSERT_EQ(results.count(), 1);
            EXPECT_EQ(results[0][0].toByteArray(), text);
        } else {
            EXPECT_EQ(results.count(), 0);
        }
    }
}

// A cookie cut short must not lend its bytes to the result.
TEST_F(ClanTest, ReplyCutInsideTheCookieRaisesNothing) {
    QSignalSpy results(&client, &BNCS::ClanSendInvite);
    // One, two and three bytes. "09" and "050000" start with known result codes yet must raise
    // nothing, because the result byte is read only after a full cookie.
    for (const QByteArray& body : {Bytes("09"), Bytes("0000"), Bytes("050000")}) {
        SCOPED_TRACE(body.toHex().toStdString());
        results.clear();
        server.Send(0x77, body);
        ASSERT_NO_FATAL_FAILURE(KeepAliveBarrier(server));
        EXPECT_EQ(results.count(), 0);
    }
}

TEST_F(ClanTest, ReceivedInvitationIsShownAndAnsweredWithItsCookieTagAndInviter) {
    QSignalSpy received(&client, &BNCS::ClanRecvInvite);
    server.Send(0x79, ClanInvitationBody(0x01020304, GuardTag, "Halcyon Guard", "alice"));
    ASSERT_TRUE(WaitUntil([&] { return received.count() == 1; }));
    EXPECT_EQ(received[0][0].toByteArray(), "alice");
    EXPECT_EQ(received[0][1].toByteArray(), "Halcyon Guard");

    // Accept answers with 6 and decline with 4. Answering twice reuses the same stored invitation,
    // so an answer does not clear it.
    const std::pair<bool, quint8> responses[] = {{true, 6}, {false, 4}};
    for (const auto& [accept, response] : responses) {
        SCOPED_TRACE(accept);
        client.InviteResponse(accept);
        ASSERT_NO_FATAL_FAILURE(ExpectAnswer(server, ClanAnswerBody(0x01020304, GuardTag, "alice", response)));
    }
}

TEST_F(ClanTest, SharedRecordHoldsTheLatestInvitationOfAnyBot) {
    PendingClanInvitation shared;
    SecondBot second;
    // Both bots write into one record, so the later invitation overwrites the earlier one.
    client.SetInvitationRecord(&shared);
    second.client.SetInvitationRecord(&shared);
    ASSERT_NO_FATAL_FAILURE(second.Connect());

    ASSERT_NO_FATAL_FAILURE(Invite(server, client, ClanInvitationBody(11, GuardTag, "Halcyon Guard", "alice")));
    ASSERT_NO_FATAL_FAILURE(Invite(second.server, second.client, ClanInvitationBody(22, OtherTag, "Ether", "bob")));
    EXPECT_EQ(shared.Cookie, 22);
    EXPECT_EQ(shared.ClanTag, OtherTag);
    EXPECT_EQ(shared.ClanName, "Ether");
    EXPECT_EQ(shared.Inviter, "bob");

    second.client.InviteResponse(true);
    ASSERT_NO_FATAL_FAILURE(ExpectAnswer(second.server, ClanAnswerBody(22, OtherTag, "bob", 6)));
    // The first bot's answer also goes to the latest invitation.
    client.InviteResponse(false);
    // The answer goes out on the first bot's own server, but with the second bot's cookie, tag and
    // inviter.
    ASSERT_NO_FATAL_FAILURE(ExpectAnswer(server, ClanAnswerBody(22, OtherTag, "bob", 4)));
}

TEST_F(ClanTest, BotWithoutTheSharedRecordKeepsItsOwn) {
    PendingClanInvitation shared;
    SecondBot second;
    client.SetInvitationRecord(&shared);
    ASSERT_NO_FATAL_FAILURE(second.Connect());

    ASSERT_NO_FATAL_FAILURE(Invite(server, client, ClanInvitationBody(11, GuardTag, "Halcyon Guard", "alice")));
    ASSERT_NO_FATAL_FAILURE(Invite(second.server, second.client, ClanInvitationBody(22, OtherTag, "Ether", "bob")));
    // Only the fixture bot uses the shared record, so the second invitation leaves it at cookie
    // 11.
    EXPECT_EQ(shared.Cookie, 11);
    EXPECT_EQ(shared.Inviter, "alice");

    second.client.InviteResponse(true);
    ASSERT_NO_FATAL_FAILURE(ExpectAnswer(second.server, ClanAnswerBody(22, OtherTag, "bob", 6)));
    client.InviteResponse(true);
    ASSERT_NO_FATAL_FAILURE(ExpectAnswer(server, ClanAnswerBody(11, GuardTag, "alice", 6)));
}

TEST_F(ClanTest, TruncatedInvitationIsShownWithWhatItHas) {
    struct Case {
        QByteArray body;
        QByteArray inviter;
        QByteArray clanName;
    };
    // Each case keeps one more field, and each still raises ClanRecvInvite once, with missing
    // names empty.
    const Case cases[] = {
        {{}, "", ""},
        {MakeDWORD(5), "", ""},
        {MakeDWORD(5) + MakeDWORD(GuardTag), "", ""},
        {MakeDWORD(5) + MakeDWORD(GuardTag) + "Halcyon Guard" + '\0', "", "Halcyon Guard"},
    };
    QSignalSpy received(&client, &BNCS::ClanRecvInvite);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.toHex().toStdString());
        received.clear();
        server.Send(0x79, c.body);
        ASSERT_TRUE(WaitUntil([&] { return received.count() == 1; }));
        EXPECT_EQ(received[0][0].toByteArray(), c.inviter);
        EXPECT_EQ(received[0][1].toByteArray(), c.clanName);
    }
    // Still answerable: the cookie and tag that did arrive, the rest empty.
    client.InviteResponse(false);
    // The record holds the last case: cookie 5, GuardTag and an empty inviter, declined with 4.
    ASSERT_NO_FATAL_FAILURE(ExpectAnswer(server, ClanAnswerBody(5, GuardTag, "", 4)));
}

// A number cut short must not lend its bytes to the names after it.
TEST_F(ClanTest, InvitationCutInsideANumberHasNoNames) {
    QSignalSpy received(&client, &BNCS::ClanRecvInvite);
    // A two-byte cookie, then a full cookie with half a tag. The bytes cut short must not start a
    // name.
    for (const QByteArray& body : {Bytes("0102"), MakeDWORD(5) + Bytes("4142")}) {
        SCOPED_TRACE(body.toHex().toStdString());
        received.clear();
        server.Send(0x79, body);
        ASSERT_TRUE(WaitUntil([&] { return received.count() == 1; }));
        EXPECT_EQ(received[0][0].toByteArray(), "");
        EXPECT_EQ(received[0][1].toByteArray(), "");
    }
}
