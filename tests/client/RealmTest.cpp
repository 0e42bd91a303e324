/*
 * Tests the realm half of the D2DV logon. The chat side is played by the fake service, with a
 * wrapper that also answers the realm list and the realm logon as each test sets them. A second
 * scripted server, `realm`, plays the realm server the client is sent to. ConnectToRealm must come
 * first in any test that needs the realm connection. RealmBarrier then uses the client's own
 * answer to a startup message to wait until every earlier realm message has been handled.
 */
#include "ClientFixture.h"

#include "client/HashData.h"
#include "client/RealmClient.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <optional>
#include <utility>

namespace {

// Bytes first, first + 1, ...: a block that is shifted, cut or swapped with another shows.
QByteArray Run(int size, quint8 first) {
    // For example, Run(4, 0x10) gives 0x10 0x11 0x12 0x13.
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes += char(first + i);
    return bytes;
}

// The chat server's realm list: (title, description) per realm.
QByteArray RealmList(const QList<std::pair<QByteArray, QByteArray>>& realms) {
    // The body is DWORD 0 and the realm count, then per realm DWORD 1, the title and the
    // description, each zero-terminated.
    QByteArray body = MakeDWORD(0) + MakeDWORD(qint32(realms.size()));
    for (const auto& [title, description] : realms)
        body += MakeDWORD(1) + title + '\0' + description + '\0';
    return body;
}

const QByteArray Block16 = Run(16, 0x10);
const QByteArray Block48 = Run(48, 0x40);
const QByteArray UniqueName = "HalcyonBot#realm";
const QByteArray Localhost = QByteArray::fromHex("7f000001");

// A realm logon reply that sends the client to a realm. The padding after the port is not zero,
// so that a port read as a little-endian DWORD goes somewhere else.
QByteArray FullLogonReply(const QByteArray& address, quint16 port) {
    // The layout is 16 bytes, the 4-byte address, the port high byte first (6112 becomes 0x17
    // 0xE0), two non-zero padding bytes, the 48-byte block and the unique name.
    QByteArray body = Block16 + address;
    body += char(port >> 8);
    body += char(port & 0xFF);
    body += QByteArray::fromHex("a55a");
    body += Block48 + UniqueName + '\0';
    return body;
}

QByteArray CharacterEntry(qint32 expiry, const QByteArray& name, const QByteArray& status) {
    return MakeDWORD(expiry) + name + '\0' + status + '\0';
}

} // namespace

// A D2DV logon with the realm on, against a chat server that behaves like the real ones and answers
// the realm list and realm logon as each test sets them; `realm` plays the realm server.
class RealmTest : public ClientTest {
protected:
    // Members are built before this body runs, so bnet has already set server.onFrame. That
    // handler is copied and called first, so the fake keeps answering the logon. While
    // realmLogonReply is empty, the realm logon (0x3E) gets no answer.
    RealmTest() : bnet(&server) {
        bnet.AddAccount("HalcyonBot", "Secret1");
        client.Product = "D2DV";
        client.UseRealm = true;
        client.CharacterName = "Halcyon_Pal";
        const auto chat = server.onFrame;
        server.onFrame = [this, chat](const ReceivedFrame& frame) {
            chat(frame);
            if (frame.id == 0x40)
                server.Send(0x40, realmList);
            if (frame.id == 0x3E && realmLogonReply)
                server.Send(0x3E, *realmLogonReply);
        };
    }

    // Logs on and waits until the realm has the client's startup message.
    void ConnectToRealm() {
        // Sends the client to localhost at the port of the scripted realm server.
        realmLogonReply = FullLogonReply(Localhost, realm.Port());
        client.Connect();
        // On success, startup holds the client's first realm frame.
        ASSERT_TRUE(realm.WaitForFrame(0x01, &startup));
    }

    // The same on the realm: a successful startup reply is answered at once with a list request.
    void RealmBarrier() {
        // The client answers a successful startup with a list request (0x19). Once that request is
        // counted, the realm messages sent before it have been handled.
        const qsizetype before = realm.FramesWithId(0x19).size();
        realm.Send(0x01, MakeDWORD(0));
        ASSERT_TRUE(WaitUntil([&] { return realm.FramesWithId(0x19).size() > before; }));
    }

    ScriptedChatServer realm{ScriptedChatServer::Framing::Realm};
    FakeBattleNet bnet;
    QByteArray realmList = RealmList({{"Europe", "European realm"}});
    std::optional<QByteArray> realmLogonReply;
    ReceivedFrame startup;

private:
    int m_barriers = 0;
};

// Realm list: (list body, realm password or empty for the default, realm name expected).
struct RealmListCase {
    const char* name;
    QByteArray list;
    QByteArray realmPassword;
    QByteArray expectedName;
};

const RealmListCase RealmListCases[] = {
    {"SixLetterTitle", RealmList({{"Europe", "European realm"}}), {}, "Europe"},
    {"ShortTitleEndsAtItsZero", RealmList({{"Asia", "Far East"}}), {}, "Asia"},
    {"LongTitleIsWhole", RealmList({{"Northrend", "Cold"}}), {}, "Northrend"},
    {"FirstOfSeveralRealms", RealmList({{"USEast", "East"}, {"USWest", "West"}}), {}, "USEast"},
    {"OwnRealmPassword", RealmList({{"Europe", "European realm"}}), "LetMeIn", "Europe"},
};

class RealmListTest : public RealmTest, public ::testing::WithParamInterface<RealmListCase> {};

// The realm logon body is DWORD 1, then the hash of 1, the server token and the password hash,
// then the realm name. When no realm password is set, the client uses "password".
TEST_P(RealmListTest, RealmNameIsShownAndTheRealmLogonProvesTheRealmPassword) {
    const RealmListCase& c = GetParam();
    realmList = c.list;
    if (!c.realmPassword.isEmpty())
        client.RealmPassword = c.realmPassword;
    QSignalSpy shown(&client, &BNCS::ShowRealms);
    client.Connect();
    ReceivedFrame logon;
    ASSERT_TRUE(server.WaitForFrame(0x3E, &logon));

    const QByteArray password = c.realmPassword.isEmpty() ? QByteArray("password") : c.realmPassword;
    const QByteArray proof = HashData(MakeDWORD(1) + MakeDWORD(bnet.serverToken) + HashData(password));
    EXPECT_EQ(logon.body, MakeDWORD(1) + proof + c.expectedName + '\0');
    EXPECT_EQ(client.RealmName, c.expectedName);
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown[0][0].toByteArray(), c.expectedName);
}

INSTANTIATE_TEST_SUITE_P(Realm, RealmListTest, ::testing::ValuesIn(RealmListCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The expansion's accounts log on to realms by the same messages.
TEST_F(RealmTest, TheExpansionTakesTheRealmPathToo) {
    // D2XP takes the same list request and realm logon as D2DV.
    client.Product = "D2XP";
    client.Connect();
    ASSERT_TRUE(server.WaitForFrame(0x40));
    ASSERT_TRUE(server.WaitForFrame(0x3E));
    EXPECT_EQ(client.RealmName, "Europe");
}

// Short realm logon replies: (body, error expected, or nullptr for MCPLoggedIn).
struct ShortReplyCase {
    const char* name;
    QByteArray body;
    const char* error;
};

// In a short reply the status is the second DWORD. Only 0x80000001 and 0x80000002 give errors; any
// other status gives MCPLoggedIn with no realm connection. The last case puts 0x80000001 in the
// first DWORD to show that it is not the one read.
const ShortReplyCase ShortReplyCases[] = {
    {"Unavailable", MakeDWORD(0) + MakeDWORD(qint32(0x80000001)), "Realm is unavailable!"},
    {"LogonFailed", MakeDWORD(0) + MakeDWORD(qint32(0x80000002)), "Realm logon failed!"},
    {"StatusZero", MakeDWORD(0) + MakeDWORD(0), nullptr},
    {"OtherStatus", MakeDWORD(0) + MakeDWORD(qint32(0x80000003)), nullptr},
    {"StatusIsTheSecondDword", MakeDWORD(qint32(0x80000001)) + MakeDWORD(0), nullptr},
};

class RealmShortReplyTest : public RealmTest, public ::testing::WithParamInterface<ShortReplyCase> {};

TEST_P(RealmShortReplyTest, IsReportedWithoutARealmConnection) {
    const ShortReplyCase& c = GetParam();
    realmLogonReply = c.body;
    QSignalSpy errors(&client, &BNCS::RealmError);
    QSignalSpy loggedIn(&client, &BNCS::MCPLoggedIn);
    QSignalSpy connecting(&client, &BNCS::MCPConnecting);
    client.Connect();
    ASSERT_TRUE(WaitUntil([&] { return errors.count() + loggedIn.count() > 0; }));
    // KeepAliveBarrier makes sure that any further signal the reply causes has already arrived
    // before the counts are checked.
    KeepAliveBarrier(server);

    if (c.error) {
        ASSERT_EQ(errors.count(), 1);
        EXPECT_EQ(errors[0][0].toByteArray(), c.error);
        EXPECT_EQ(loggedIn.count(), 0);
    } else {
        EXPECT_EQ(errors.count(), 0);
        EXPECT_EQ(loggedIn.count(), 1);
    }
    EXPECT_EQ(connecting.count(), 0);
    // The short reply carries no address, so the realm server is never contacted.
    EXPECT_EQ(realm.connections, 0);
}

INSTANTIATE_TEST_SUITE_P(Realm, RealmShortReplyTest, ::testing::ValuesIn(ShortReplyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RealmTest, FullLogonReplyConnectsToTheNamedRealmAndSendsTheStartup) {
    QObject context;
    QByteArrayList events;
    QObject::connect(&client, &BNCS::MCPConnecting, &context, [&] { events << "connecting"; });
    QObject::connect(&client, &BNCS::MCPConnected, &context, [&] { events << "connected"; });
    ASSERT_NO_FATAL_FAILURE(ConnectToRealm());

    EXPECT_EQ(events, QByteArrayList({"connecting", "connected"}));
    // The client first sends the single byte 0x01, then the startup frame made of Block16, Block48
    // and the unique name. The address and port are not part of it.
    EXPECT_EQ(realm.received,
              QByteArray(1, '\x01') + PacketBuilder::RealmFrame(0x01, Block16 + Block48 + UniqueName + '\0'));
    // The realm logon must not replace the account password.
    EXPECT_EQ(client.Password, "Secret1");
    EXPECT_TRUE(client.IsOnline);
}

// An all-zero address turns a full reply into a refusal, with no attempt to connect.
TEST_F(RealmTest, FullReplyWithoutAnAddressIsARefusal) {
    realmLogonReply = FullLogonReply(QByteArray(4, '\0'), realm.Port());
    QSignalSpy errors(&client, &BNCS::RealmError);
    QSignalSpy connecting(&client, &BNCS::MCPConnecting);
    client.Connect();
    ASSERT_TRUE(WaitUntil([&] { return errors.count() > 0; }));
    KeepAliveBarrier(server);
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors[0][0].toByteArray(), "Realm logon failed!");
    EXPECT_EQ(connecting.count(), 0);
    EXPECT_EQ(realm.connections, 0);
}

// A port of 0 in the reply makes the client connect to 6112. The test needs to listen on that port
// itself, so it is skipped when the port is taken.
TEST_F(RealmTest, PortZeroMeansTheStandardRealmPort) {
    QTcpServer standard;
    if (!standard.listen(QHostAddress::LocalHost, 6112))
        GTEST_SKIP() << "port 6112 is taken on this machine";
    realmLogonReply = FullLogonReply(Localhost, 0);
    QSignalSpy connected(&client, &BNCS::MCPConnected);
    client.Connect();
    ASSERT_TRUE(WaitUntil([&] { return connected.count() == 1 && standard.hasPendingConnections(); }));
    QTcpSocket* peer = standard.nextPendingConnection();
    ASSERT_TRUE(WaitUntil([&] { return peer->bytesAvailable() > 0; }));
    // The first byte on the new connection is the same 0x01 seen with the scripted realm.
    EXPECT_EQ(peer->read(1), QByteArray(1, '\x01'));
}

TEST_F(RealmTest, OnlyASuccessfulStartupReplyRequestsTheCharacterList) {
    ASSERT_NO_FATAL_FAILURE(ConnectToRealm());
    QSignalSpy requesting(&client, &BNCS::RequestingCharacters);
    // None of these non-zero statuses may make the client ask for the list.
    for (qint32 status : {1, 0x0C, 0x7E, 0xFF})
        realm.Send(0x01, MakeDWORD(status));
    realm.Send(0x01, MakeDWORD(0));

    ReceivedFrame request;
    ASSERT_TRUE(realm.WaitForFrame(0x19, &request));
    // The request body is the DWORD 8.
    EXPECT_EQ(request.body, MakeDWORD(8));
    EXPECT_EQ(realm.FramesWithId(0x19).size(), 1);
    EXPECT_EQ(requesting.count(), 1);
}

// The WORD count decides how many entries are shown. With a count of 2 and three entries, only the
// first two appear; a count of 0 shows none. The third entry has an empty status string.
TEST_F(RealmTest, CharacterListShowsEachCountedEntry) {
    const QByteArray entries = CharacterEntry(0x5F3A1B2C, "Halcyon_Ama", "PAL 12") +
                               CharacterEntry(0x60000001, "Halcyon_Sorc", "SOR 40") +
                               CharacterEntry(0, "Halcyon_Necro", "");
    // (body: WORD asked for, DWORD on the account, WORD entries, entries; names expected)
    const std::pair<QByteArray, QByteArrayList> cases[] = {
        {MakeWORD(8) + MakeDWORD(5) + MakeWORD(3) + entries, {"Halcyon_Ama", "Halcyon_Sorc", "Halcyon_Necro"}},
        {MakeWORD(8) + MakeDWORD(5) + MakeWORD(2) + entries, {"Halcyon_Ama", "Halcyon_Sorc"}},
        {MakeWORD(8) + MakeDWORD(0) + MakeWORD(0), {}},
    };
    ASSERT_NO_FATAL_FAILURE(ConnectToRealm());
    QSignalSpy shown(&client, &BNCS::ShowChars);
    for (const auto& [body, names] : cases) {
        SCOPED_TRACE(body.toHex().toStdString());
        // The spy is cleared so that each case counts only its own names.
        shown.clear();
        realm.Send(0x19, body);
        ASSERT_NO_FATAL_FAILURE(RealmBarrier());
        QByteArrayList got;
        for (const QList<QVariant>& args : shown)
            got << args[0].toByteArray();
        EXPECT_EQ(got, names);
    }
}

TEST_F(RealmTest, CreateCharacterSendsClassFlagsAndName) {
    struct Case {
        const char* characterClass;
        bool ladder;
        bool xp;
        QByteArray prefix; // class DWORD (when known) and flags
    };
    // The five listed classes send an index from 0 to 4 as a DWORD. "Druid", the lower-case
    // "paladin" and an empty class send no DWORD. The WORD of flags is 0x20 for xp, 0x40 for
    // ladder and 0x60 for both.
    const Case cases[] = {
        {"Amazon", false, false, MakeDWORD(0) + MakeWORD(0)},
        {"Sorceress", false, true, MakeDWORD(1) + MakeWORD(0x20)},
        {"Necromancer", true, true, MakeDWORD(2) + MakeWORD(0x60)},
        {"Paladin", true, false, MakeDWORD(3) + MakeWORD(0x40)},
        {"Barbarian", false, false, MakeDWORD(4) + MakeWORD(0)},
        {"Druid", true, false, MakeWORD(0x40)},
        {"paladin", false, false, MakeWORD(0)},
        {"", false, true, MakeWORD(0x20)},
    };
    ASSERT_NO_FATAL_FAILURE(ConnectToRealm());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.characterClass);
        client.CharacterLadder = c.ladder;
        client.CharacterXP = c.xp;
        client.CreateCharacter(c.characterClass, "Halcyon_New");
        ReceivedFrame request;
        ASSERT_TRUE(realm.WaitForFrame(0x02, &request));
        EXPECT_EQ(request.body, c.prefix + "Halcyon_New" + '\0');
    }
}

TEST_F(RealmTest, CharacterCreationResults) {
    // (result, failure text or nullptr, success expected)
    struct Case {
        qint32 result;
        const char* failure;
        bool success;
    };
    // Only 20 and 21 have failure texts. Only 0 counts as success; 1, 22 and -1 raise neither
    // signal.
    const Case cases[] = {
        {0, nullptr, true},
        {20, "Character already exists!", false},
        {21, "Invalid character name!", false},
        {1, nullptr, false},
        {22, nullptr, false},
        {-1, nullptr, false},
    };
    ASSERT_NO_FATAL_FAILURE(ConnectToRealm());
    QSignalSpy success(&client, &BNCS::CharacterCreateSuccess);
    QSignalSpy failure(&client, &BNCS::CharacterCreateFailure);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        success.clear();
        failure.clear();
        realm.Send(0x02, MakeDWORD(c.result));
        // Waiting for the barrier makes sure the result has been handled before the spies are
        // read.
        ASSERT_NO_FATAL_FAILURE(RealmBarrier());
        EXPECT_EQ(success.count(), c.success ? 1 : 0);
        if (c.failure) {
            ASSERT_EQ(failure.count(), 1);
            EXPECT_EQ(failure[0][0].toByteArray(), c.failure);
        } else {
            EXPECT_EQ(failure.count(), 0);
        }
    }
}

// Character logon: (result, text expected or nullptr, realm connection closed).
struct CharacterLogonCase {
    const char* name;
    qint32 result;
    const char* text;
    bool closes;
};

// The logon text adds the client's CharacterName. The codes 70, 1, 122 and 123 close the realm,
// and 122 shares its text with 1. Codes 2 and 124 are ignored.
const CharacterLogonCase CharacterLogonCases[] = {
    {"LoggedOn", 0, "Logged into character name: Halcyon_Pal!", false},
    {"NotFound", 70, "Character not found!", true},
    {"Refused", 1, "Character login failed!", true},
    {"Failed", 122, "Character login failed!", true},
    {"Expired", 123, "Character expired!", true},
    {"Unlisted2", 2, nullptr, false},
    {"Unlisted124", 124, nullptr, false},
};

class RealmCharacterLogonTest : public RealmTest, public ::testing::WithParamInterface<CharacterLogonCase> {};

TEST_P(RealmCharacterLogonTest, ResultIsReportedAndFailuresCloseTheRealm) {
    const CharacterLogonCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(ConnectToRealm());
    QSignalSpy login(&client, &BNCS::CharacterLogin);
    // Send0x07 logs on the character named in client.CharacterName, as the body check shows.
    client.Send0x07();
    ReceivedFrame request;
    ASSERT_TRUE(realm.WaitForFrame(0x07, &request));
    EXPECT_EQ(request.body, QByteArray("Halcyon_Pal") + '\0');

    realm.Send(0x07, MakeDWORD(c.result));
    if (c.closes) {
        EXPECT_TRUE(realm.WaitForClose());
    } else {
        ASSERT_NO_FATAL_FAILURE(RealmBarrier());
        EXPECT_TRUE(realm.HasClient());
    }
    if (c.text) {
        ASSERT_EQ(login.count(), 1);
        EXPECT_EQ(login[0][0].toByteArray(), c.text);
    } else {
        EXPECT_EQ(login.count(), 0);
    }
    // A failed character logon closes only the realm connection; the chat connection stays online.
    EXPECT_TRUE(client.IsOnline);
}

INSTANTIATE_TEST_SUITE_P(Realm, RealmCharacterLogonTest, ::testing::ValuesIn(CharacterLogonCases),
                         [](const auto& info) { return std::string(info.param.name); });

class RealmBadLengthTest : public RealmTest, public ::testing::WithParamInterface<quint16> {};

TEST_P(RealmBadLengthTest, ClosesOnlyTheRealm) {
    ASSERT_NO_FATAL_FAILURE(ConnectToRealm());
    QSignalSpy errors(&client, &BNCS::MCPSocketError);
    // Sends a raw WORD length of 0, 1 or 2 followed by the byte 0x01. The client must reject it
    // with MCPSocketError code -1 and a message that mentions "length".
    realm.SendRaw(MakeWORD(GetParam()) + '\x01');
    EXPECT_TRUE(realm.WaitForClose());
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors[0][0].toInt(), -1);
    EXPECT_TRUE(errors[0][1].toString().contains(QLatin1String("length"), Qt::CaseInsensitive))
        << errors[0][1].toString().toStdString();

    // Only the realm connection is closed; the chat connection still answers keep-alives.
    EXPECT_TRUE(client.IsOnline);
    KeepAliveBarrier(server);
}

INSTANTIATE_TEST_SUITE_P(Realm, RealmBadLengthTest, ::testing::Values(0, 1, 2));

// Realm requests are tried both before Connect and after the realm logon but with no realm
// connection. None of them may reach either server.
TEST_F(RealmTest, RealmRequestsWithoutARealmConnectionSendNothing) {
    client.CreateCharacter("Paladin", "Halcyon_New");
    client.Send0x07();
    client.Connect();
    ASSERT_TRUE(server.WaitForFrame(0x3E));
    client.CreateCharacter("Paladin", "Halcyon_New");
    client.Send0x07();
    // The keep-alive answer comes back exactly, so nothing of the requests went out with it.
    KeepAliveBarrier(server);
    EXPECT_TRUE(server.FramesWithId(0x02).isEmpty());
    EXPECT_TRUE(server.FramesWithId(0x07).isEmpty());
    EXPECT_EQ(realm.connections, 0);
    EXPECT_TRUE(client.IsOnline);
}

// The realm client on its own, as the chat client drives it: what it reports carries no wording
// of the chat client's (the character's name in the logon text is added there).
TEST(RealmClientAlone, OpensOnlyWithAnAddressAndReportsCharacterLogons) {
    ScriptedChatServer realm{ScriptedChatServer::Framing::Realm};
    RealmClient client;
    QSignalSpy connecting(&client, &RealmClient::Connecting);
    QSignalSpy loggedOn(&client, &RealmClient::CharacterLoggedOn);
    QSignalSpy failed(&client, &RealmClient::CharacterLogonFailed);

    RealmLogonReply reply;
    reply.full = true;
    reply.block16 = Block16;
    reply.block48 = Block48;
    reply.uniqueName = UniqueName;
    reply.port = realm.Port();
    reply.address = QByteArray(4, '\0');
    // An all-zero address makes Open return false without raising Connecting.
    EXPECT_FALSE(client.Open(reply));
    EXPECT_EQ(connecting.count(), 0);

    reply.address = Localhost;
    EXPECT_TRUE(client.Open(reply));
    EXPECT_EQ(connecting.count(), 1);
    ASSERT_TRUE(realm.WaitForFrame(0x01));
    EXPECT_EQ(realm.received,
              QByteArray(1, '\x01') + PacketBuilder::RealmFrame(0x01, Block16 + Block48 + UniqueName + '\0'));

    client.LogOnCharacter("Halcyon_Pal");
    ReceivedFrame request;
    ASSERT_TRUE(realm.WaitForFrame(0x07, &request));
    EXPECT_EQ(request.body, QByteArray("Halcyon_Pal") + '\0');
    // A success (0) and then an expiry (123) come in turn. The first raises CharacterLoggedOn; the
    // second raises CharacterLogonFailed with plain text and closes the realm connection.
    realm.Send(0x07, MakeDWORD(0));
    realm.Send(0x07, MakeDWORD(123));
    ASSERT_TRUE(WaitUntil([&] { return failed.count() == 1; }));
    EXPECT_EQ(loggedOn.count(), 1);
    EXPECT_EQ(failed[0][0].toByteArray(), "Character expired!");
    EXPECT_TRUE(realm.WaitForClose());
    EXPECT_FALSE(client.IsConnected());
}
