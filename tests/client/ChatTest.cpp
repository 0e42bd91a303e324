/*
 * Drives the client's chat-event handling end to end. A scripted server sends 0x0F events, and a
 * spy on every signal the client class declares shows which signal each event raised and with what
 * arguments. Raise follows each event with an Info marker, so its result holds everything that
 * event raised and nothing else. Other tests cover statstring products, truncated events,
 * arguments kept across one read, handlers that send from inside an event, whisper rewriting in
 * SendText, and two clients side by side.
 */
#include "ClientFixture.h"

#include <QVariantList>

namespace {

// How an event's arguments must arrive: the signal's arguments, in the signal's own order.
struct EventCase {
    const char* name;
    qint32 eventId;
    QByteArray (*expected)(); // the signal's arguments, rendered
    const char* signal;       // which signal
};

// Each argument is followed by '|'. Byte arrays go in raw and every other type as its integer
// value, so ("abc", 250) gives "abc|250|" and no arguments give an empty string.
QByteArray Render(const QVariantList& args) {
    QByteArray out;
    for (const QVariant& v : args) {
        out += v.typeId() == QMetaType::QByteArray ? v.toByteArray() : QByteArray::number(v.toLongLong());
        out += '|';
    }
    return out;
}

} // namespace

class ChatEventTest : public ClientTest {
protected:
    void SetUp() override {
        ConnectUntilAnnounced();
        for (int i = 0; i < client.metaObject()->methodCount(); ++i) {
            const QMetaMethod m = client.metaObject()->method(i);
            // Only signals declared by the client's own class get a spy, so inherited QObject
            // signals are left out. Spies are keyed by name, and emplace keeps the first spy if
            // two signals share a name.
            if (m.methodType() != QMetaMethod::Signal || m.enclosingMetaObject() != client.metaObject())
                continue;
            spies.emplace(m.name().toStdString(), std::make_unique<QSignalSpy>(&client, m));
        }
    }

    // Sends one chat event and returns the one signal it raised, as "Name:arg|arg|".
    QByteArray Raise(qint32 id, const QByteArray& name, const QByteArray& text, qint32 flags = 0x12,
                     qint32 ping = 250) {
        for (auto& [_, spy] : spies)
            spy->clear();
        // Flags default to 0x12 and ping to 250, which is why expected outputs read 18 and 250.
        server.Send(0x0F, FakeBattleNet::ChatEvent(id, flags, ping, name, text));
        // A marker behind it tells when the event has been handled.
        server.Send(0x0F, FakeBattleNet::ChatEvent(0x12, 0, 0, {}, "marker"));
        EXPECT_TRUE(WaitUntil([&] {
            QSignalSpy& info = *spies.at("Info");
            return !info.isEmpty() && info.last().at(0).toByteArray() == "marker";
        }));
        // Only the marker's own Info is dropped; an Info raised by the event itself stays in the
        // result.
        spies.at("Info")->removeLast();
        QByteArray raised;
        // std::map iterates in name order, so several signals come out alphabetically, each
        // emission as "Name:args;".
        for (auto& [signal, spy] : spies)
            for (const QVariantList& args : *spy)
                raised += QByteArray::fromStdString(signal) + ':' + Render(args) + ';';
        return raised;
    }

    std::map<std::string, std::unique_ptr<QSignalSpy>> spies;
};

// Each expected string has one entry, so an event that raised a second signal would fail too. The
// product is the statstring's first four bytes, "RATS" here. UserFlagUpdate puts flags first,
// while ShowUser and UserJoin put ping before flags.
TEST_F(ChatEventTest, EachEventRaisesItsOneSignalWithArgumentsInOrder) {
    const std::pair<qint32, const char*> cases[] = {
        {0x01, "ShowUser:abc|RATS|250|18|;"},
        {0x02, "UserJoin:abc|RATS|250|18|;"},
        {0x03, "UserLeave:abc|;"},
        {0x04, "GetWhisper:abc|RATS 0 0 hello|;"},
        {0x05, "ReceivedText:abc|RATS 0 0 hello|18|250|;"},
        {0x06, "AdminBroadcast:RATS 0 0 hello|;"},
        {0x09, "UserFlagUpdate:18|abc|RATS|250|;"},
        {0x0A, "SentWhisper:abc|RATS 0 0 hello|;"},
        {0x0D, "BNetError:RATS 0 0 hello|;"},
        {0x0E, "BNetError:RATS 0 0 hello|;"},
        {0x0F, "BNetError:RATS 0 0 hello|;"},
        {0x13, "BNetError:RATS 0 0 hello|;"},
        {0x12, "Info:RATS 0 0 hello|;"},
        {0x17, "UserEmote:abc|RATS 0 0 hello|;"},
    };
    for (const auto& [id, expected] : cases)
        EXPECT_EQ(Raise(id, "abc", "RATS 0 0 hello"), expected) << "event " << id;
}

TEST_F(ChatEventTest, IgnoredEventsRaiseNothing) {
    // The largest and a negative id are included; every spy must be empty once the marker is
    // removed.
    for (qint32 id : {0x00, 0x08, 0x0B, 0x0C, 0x10, 0x11, 0x14, 0x15, 0x16, 0x18, 0x7FFFFFFF, -1})
        EXPECT_EQ(Raise(id, "abc", "text"), "") << "event " << id;
}

TEST_F(ChatEventTest, FlagsAndPingAreSignedAndShortTextsAndTruncatedEventsStillRaise) {
    EXPECT_EQ(Raise(0x05, "abc", ""), "ReceivedText:abc||18|250|;");
    EXPECT_EQ(Raise(0x02, "abc", "RA"), "UserJoin:abc|RA|250|18|;");
    // Flags and ping of -1 must come out as -1, not as unsigned 32-bit values.
    EXPECT_EQ(Raise(0x02, "abc", "3RAW", -1, -1), "UserJoin:abc|3RAW|-1|-1|;");

    // Cut inside the name, then inside the ping: missing fields read as empty and 0.
    for (auto& [_, spy] : spies)
        spy->clear();
    const QByteArray full = FakeBattleNet::ChatEvent(0x05, 0x12, 250, "abcdef", "hi");
    // Keeping 27 bytes leaves "abc" of the name, so 24 bytes precede it. Keeping 10 bytes keeps
    // the flags but cuts the ping, which reads as 0 rather than from its leftover bytes.
    server.Send(0x0F, full.left(27));
    server.Send(0x0F, full.left(10));
    // No marker here: the ReceivedText spy is watched directly, and both cut frames must still
    // raise it.
    ASSERT_TRUE(WaitUntil([&] { return spies.at("ReceivedText")->count() == 2; }));
    EXPECT_EQ(Render(spies.at("ReceivedText")->at(0)), "abc||18|250|");
    EXPECT_EQ(Render(spies.at("ReceivedText")->at(1)), "||18|0|");
}

// One join after another, each with its own product, however the one before began.
TEST_F(ChatEventTest, EachJoinHasTheProductOfItsOwnStatstring) {
    // The product is the first four bytes, or the whole string when it is shorter. "PX" right
    // after "PXES" must not read as "PXES".
    const std::pair<const char*, const char*> joins[] = {
        {"RATS 0 0", "RATS"}, {"RATS 1 1", "RATS"}, {"PXES", "PXES"}, {"PX", "PX"},
        {"", ""},             {"PXES 2", "PXES"},   {"PXESX", "PXES"}, {"RATS", "RATS"},
    };
    for (const auto& [statstring, product] : joins)
        EXPECT_EQ(Raise(0x02, "abc", statstring), "UserJoin:abc|" + QByteArray(product) + "|250|18|;")
            << statstring;
}

// Events of one read reach a receiver that keeps their names and texts as they came, and one that
// does not keep them reads each event's own.
TEST_F(ChatEventTest, KeptNamesAndTextsStayAsTheyCame) {
    QList<QByteArray> kept;
    QByteArray read;
    // kept stores the byte arrays as they are delivered, so later events in the same read must not
    // change them.
    QObject::connect(&client, &BNCS::ReceivedText, [&](const QByteArray& user, const QByteArray& text) {
        kept << user << text;
    });
    QObject::connect(&client, &BNCS::UserLeave, [&](const QByteArray& user) { read += user + ';'; });
    // These four frames go out without waiting, so they may share one read. Raise's marker follows
    // them, so when it returns every one has been handled.
    for (const char* name : {"user0", "user1"}) {
        server.Send(0x0F, FakeBattleNet::ChatEvent(0x05, 0, 0, name, QByteArray("said by ") + name));
        server.Send(0x0F, FakeBattleNet::ChatEvent(0x03, 0, 0, name, {}));
    }
    Raise(0x05, "user2", "said by user2");
    EXPECT_EQ(kept, QList<QByteArray>({"user0", "said by user0", "user1", "said by user1", "user2", "said by user2"}));
    EXPECT_EQ(read, "user0;user1;");
}

TEST_F(ChatEventTest, ChannelHandlersSeeThePreviousChannel) {
    QByteArray seen;
    // The handler runs during the emission, when CurrentChannel must still hold the channel being
    // left.
    QObject::connect(&client, &BNCS::JoinedChannel, [&] { seen = client.CurrentChannel; });
    client.CurrentChannel = "Old";
    // The event's text, not its user field, becomes the new channel.
    Raise(0x07, "HalcyonBot", "New");
    EXPECT_EQ(seen, "Old");
    EXPECT_EQ(client.CurrentChannel, "New");
}

TEST_F(ChatEventTest, HandlerMayAnswerFromInsideTheEvent) {
    // The client is the context object. SendText called from inside the emission must still send a
    // 0x0E frame whose body is the text plus a NUL.
    QObject::connect(&client, &BNCS::ReceivedText, &client, [&](const QByteArray& user) { client.SendText("hi " + user); });
    Raise(0x05, "abc", "hello");
    ReceivedFrame said;
    ASSERT_TRUE(server.WaitForFrame(0x0E, &said));
    EXPECT_EQ(said.body, QByteArray("hi abc") + '\0');
}

// SendText: what goes out, and whether SentText is raised.
struct SendCase {
    const char* product;
    const char* text;
    const char* sent;
    bool raisesSentText;
};

class SendTextTest : public ClientTest, public ::testing::WithParamInterface<SendCase> {};

// For D2DV, each target after "/w", "/msg" or "/whisper" gains a '*', wherever it appears and even
// if it already has one. "/W", "/whois" and other products stay as typed. Here only texts not
// starting with '/' raise SentText, with the sent text and the bot's username.
TEST_P(SendTextTest, RewritesWhispersForDiabloTwoOnly) {
    const SendCase& c = GetParam();
    client.Product = c.product;
    ConnectUntilAnnounced();
    QSignalSpy sentText(&client, &BNCS::SentText);
    client.SendText(c.text);
    ReceivedFrame frame;
    ASSERT_TRUE(server.WaitForFrame(0x0E, &frame));
    EXPECT_EQ(frame.body, QByteArray(c.sent) + '\0');
    ASSERT_EQ(sentText.count(), c.raisesSentText ? 1 : 0);
    if (c.raisesSentText) {
        EXPECT_EQ(sentText[0][0].toByteArray(), c.sent);
        EXPECT_EQ(sentText[0][1].toByteArray(), "HalcyonBot");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SendTextTest,
    ::testing::Values(SendCase{"D2DV", "/w abc hi", "/w *abc hi", false},
                      SendCase{"STAR", "/w abc hi", "/w abc hi", false},
                      SendCase{"D2DV", "hello /w x", "hello /w *x", true},
                      SendCase{"D2DV", "/msg a /whisper b", "/msg *a /whisper *b", false},
                      SendCase{"D2DV", "/W abc", "/W abc", false},
                      SendCase{"D2DV", "/w *abc", "/w **abc", false},
                      SendCase{"D2DV", "/whois abc", "/whois abc", false},
                      SendCase{"W2BN", "", "", true},
                      SendCase{"STAR", "hello", "hello", true}),
    [](const auto& info) { return std::string(info.param.product) + "_" + std::to_string(info.index); });

// While offline, plain text still raises SentText and a command does not. Neither is queued: after
// connecting, the only 0x0E frame is "after".
TEST_F(ClientTest, SendTextWhileDisconnectedSendsNothingButStillReportsText) {
    QSignalSpy sentText(&client, &BNCS::SentText);
    client.SendText("hello");
    client.SendText("/ban x");
    EXPECT_EQ(sentText.count(), 1);
    ConnectUntilAnnounced();
    client.SendText("after");
    ReceivedFrame frame;
    ASSERT_TRUE(server.WaitForFrame(0x0E, &frame));
    EXPECT_EQ(frame.body, QByteArray("after") + '\0');
    EXPECT_EQ(server.FramesWithId(0x0E).size(), 1);
}

TEST(TwoClients, EachRaisesItsOwnEventsWithItsOwnProperties) {
    ScriptedChatServer first, second;
    BNCS a, b;
    QByteArray seenByA, seenByB;
    for (auto [client, server, name, seen] : {std::tuple{&a, &first, "alpha", &seenByA},
                                              std::tuple{&b, &second, "beta", &seenByB}}) {
        client->Server = server->Address();
        client->Username = name;
        client->Product = "STAR";
        client->Verbyte = "D3";
        // Each lambda captures its own client and string, so each bot must report only its own
        // server's event, as "alpha<-x".
        QObject::connect(client, &BNCS::ReceivedText, [client, seen](const QByteArray& user) {
            *seen += client->Username + "<-" + user;
        });
        client->Connect();
        ASSERT_TRUE(server->WaitForFrame(0x50));
    }
    first.Send(0x0F, FakeBattleNet::ChatEvent(0x05, 0, 0, "x", "hi"));
    second.Send(0x0F, FakeBattleNet::ChatEvent(0x05, 0, 0, "y", "hi"));
    ASSERT_TRUE(WaitUntil([&] { return !seenByA.isEmpty() && !seenByB.isEmpty(); }));
    EXPECT_EQ(seenByA, "alpha<-x");
    EXPECT_EQ(seenByB, "beta<-y");
}
