/*
 * Tests the client's connection life cycle against a scripted chat server and a scripted SOCKS4
 * proxy. It covers connecting and announcing, closes from either side, refused or impossible
 * connects, dropping a server that stops reading, and incoming frames cut at arbitrary points.
 * Info events sent as raw frames act as probes, since each one handled shows up once on the Info
 * signal. The proxy tests follow the request bytes, grants and refusals, the delayed announcement
 * after a grant, and a disconnect or reconnect during that delay.
 */
#include "ClientFixture.h"

#include "support/ScriptedSocks4Proxy.h"

#include <QTcpServer>

namespace {

// A frame the client treats as "nothing to do", to prove the stream goes on after another frame.
QByteArray InfoFrame(const QByteArray& text) {
    // Builds a complete 0x0F frame, header included, for SendRaw.
    return PacketBuilder::ChatFrame(0x0F, FakeBattleNet::ChatEvent(0x12, 0, 0, {}, text));
}

} // namespace

TEST_F(ClientTest, ConnectSendsSelectorThenAnnouncementAndReportsTheServer) {
    QSignalSpy connecting(&client, &BNCS::Connecting);
    QSignalSpy connected(&client, &BNCS::Connected);
    ConnectUntilAnnounced();
    EXPECT_EQ(connecting.count(), 1);
    ASSERT_EQ(connected.count(), 1);
    EXPECT_EQ(connected[0][0].toByteArray(), server.Address());
    EXPECT_TRUE(client.IsOnline);
    // The 0x01 selector is the first byte on the wire, ahead of any frame, and the 0x50
    // announcement is the first frame.
    EXPECT_EQ(server.received.at(0), '\x01');
    EXPECT_EQ(server.frames.first().id, 0x50);
}

TEST_F(ClientTest, DisconnectWithoutConnectionStillReportsDisconnected) {
    QSignalSpy disconnected(&client, &BNCS::Disconnected);
    // Disconnected is emitted even when there is nothing to close.
    client.Disconnect();
    EXPECT_EQ(disconnected.count(), 1);
    EXPECT_FALSE(client.IsOnline);
}

TEST_F(ClientTest, DisconnectClosesTheConnection) {
    ConnectUntilAnnounced();
    QSignalSpy disconnected(&client, &BNCS::Disconnected);
    client.Disconnect();
    EXPECT_EQ(disconnected.count(), 1);
    EXPECT_FALSE(client.IsOnline);
    EXPECT_TRUE(server.WaitForClose());
}

TEST_F(ClientTest, CloseByServerLeavesClientOfflineAndReadyToConnectAgain) {
    ConnectUntilAnnounced();
    QSignalSpy disconnected(&client, &BNCS::Disconnected);
    QSignalSpy errors(&client, &BNCS::SocketError);
    server.CloseClient();
    ASSERT_TRUE(WaitUntil([&] { return disconnected.count() == 1; }));
    EXPECT_FALSE(client.IsOnline);
    // A close by the peer is reported as Disconnected alone, never as a SocketError.
    EXPECT_EQ(errors.count(), 0);

    client.Connect();
    ASSERT_TRUE(server.WaitForFrame(0x50));
    // The same fixture server sees the reconnect as its second connection.
    EXPECT_EQ(server.connections, 2);
    EXPECT_TRUE(client.IsOnline);
}

TEST_F(ClientTest, DataSentRightBeforeTheCloseIsStillHandled) {
    ConnectUntilAnnounced();
    QSignalSpy info(&client, &BNCS::Info);
    QSignalSpy disconnected(&client, &BNCS::Disconnected);
    // Frame and close go out back to back, and the frame must be dispatched before the
    // Disconnected that ends the wait.
    server.SendRaw(InfoFrame("last words"));
    server.CloseClient();
    ASSERT_TRUE(WaitUntil([&] { return disconnected.count() == 1; }));
    ASSERT_EQ(info.count(), 1);
    EXPECT_EQ(info[0][0].toByteArray(), "last words");
}

TEST_F(ClientTest, RefusedConnectionIsOneSocketError) {
    QTcpServer closed;
    // Port 0 picks a free port, and closing it at once leaves a port that refuses connections.
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 port = closed.serverPort();
    closed.close();
    client.Server = "127.0.0.1:" + QByteArray::number(port);
    QSignalSpy errors(&client, &BNCS::SocketError);
    QSignalSpy disconnected(&client, &BNCS::Disconnected);
    client.Connect();
    ASSERT_TRUE(WaitUntil([&] { return errors.count() == 1; }));
    EXPECT_FALSE(errors[0][0].toString().isEmpty());
    // The error code arrives as a qint16 holding QAbstractSocket's error value.
    EXPECT_EQ(errors[0][1].value<qint16>(), qint16(QAbstractSocket::ConnectionRefusedError));
    EXPECT_FALSE(client.IsOnline);
    // The pause gives a second error or a Disconnected time to appear; neither may.
    QTest::qWait(100);
    EXPECT_EQ(errors.count(), 1);
    EXPECT_EQ(disconnected.count(), 0);
}

TEST_F(ClientTest, ServerWithBadPortIsReportedNotConnected) {
    // Port 0, a port above 65535, and a non-number. The error is counted with no wait, so it is
    // emitted inside Connect, and its text names the bad server string.
    for (const char* server : {"127.0.0.1:0", "127.0.0.1:70000", "127.0.0.1:x"}) {
        client.Server = server;
        QSignalSpy errors(&client, &BNCS::SocketError);
        client.Connect();
        ASSERT_EQ(errors.count(), 1) << server;
        EXPECT_TRUE(errors[0][0].toString().contains(QLatin1String(server))) << server;
        EXPECT_FALSE(client.IsOnline);
    }
}

TEST_F(ClientTest, AConnectThatCannotStartLeavesTheClientOffline) {
    const struct {
        const char* server;
        bool proxy;
        const char* proxyPort;
    } cases[] = {
        {"127.0.0.1:0", false, ""},
        {"127.0.0.1:x", false, ""},
        {"127.0.0.1", true, "99999"},
        {"127.0.0.1", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        // Each case starts from a working connection, so the server and proxy switch left by the
        // previous case are reset first.
        client.Server = server.Address();
        client.UseSOCKS4 = false;
        ConnectUntilAnnounced();
        ASSERT_TRUE(client.IsOnline);
        client.Server = c.server;
        client.UseSOCKS4 = c.proxy;
        client.ProxyIP = "127.0.0.1";
        client.ProxyPort = c.proxyPort;
        QSignalSpy errors(&client, &BNCS::SocketError);
        client.Connect();
        // The failure is counted at once, and the connection that was open must still be closed.
        EXPECT_EQ(errors.count(), 1);
        EXPECT_FALSE(client.IsOnline);
        EXPECT_TRUE(server.WaitForClose()) << "the old connection was closed";
    }
}

TEST_F(ClientTest, AServerThatStopsReadingIsDroppedOnceTooMuchWaits) {
    ConnectUntilAnnounced();
    QSignalSpy errors(&client, &BNCS::SocketError);
    // 500 lines of 4000 bytes is 2,000,000 bytes in all. processEvents lets the socket write
    // between sends.
    const QByteArray line(4000, 'x');
    // A server that reads takes everything, however much is said.
    for (int i = 0; i < 500; ++i) {
        client.SendText(line);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(WaitUntil([&] { return server.FramesWithId(0x0E).size() == 500; }));
    EXPECT_EQ(errors.count(), 0);

    // One that stops: the socket buffers fill, then the client gives up instead of piling bytes up.
    server.StopReading();
    // At most 20000 more lines, stopping as soon as the first error appears. That error must name
    // "stopped taking" and leave the client offline.
    for (int i = 0; i < 20000 && errors.isEmpty(); ++i) {
        client.SendText(line);
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(errors.count(), 1);
    EXPECT_TRUE(errors[0][0].toString().contains(QLatin1String("stopped taking"))) << errors[0][0].toString().toStdString();
    EXPECT_FALSE(client.IsOnline);
    client.SendText(line); // nothing to write to: dropped silently
    EXPECT_EQ(errors.count(), 1);
}

// Framing: how the bytes of several frames are cut across reads must not change what is dispatched.
struct FramingCase {
    const char* name;
    std::vector<int> cuts; // byte positions where the stream is split into separate writes
};

class FramingTest : public ClientTest, public ::testing::WithParamInterface<FramingCase> {};

TEST_P(FramingTest, EveryFrameIsDispatchedOnceInOrder) {
    ConnectUntilAnnounced();
    QSignalSpy info(&client, &BNCS::Info);
    // An unknown id between two handled frames is consumed and skipped.
    const QByteArray stream = InfoFrame("one") + PacketBuilder::ChatFrame(0x00, "junk") + InfoFrame("two");
    int from = 0;
    // Each cut ends one write and starts the next, so cuts are ascending positions. The 30 ms
    // pause lets each piece arrive as its own read.
    for (int cut : GetParam().cuts) {
        server.SendRaw(stream.mid(from, cut - from));
        QTest::qWait(30);
        from = cut;
    }
    server.SendRaw(stream.mid(from));
    ASSERT_TRUE(WaitUntil([&] { return info.count() == 2; }));
    EXPECT_EQ(info[0][0].toByteArray(), "one");
    EXPECT_EQ(info[1][0].toByteArray(), "two");
    // This pause checks that nothing is dispatched twice and that the skipped unknown frame did
    // not drop the connection.
    QTest::qWait(50);
    EXPECT_EQ(info.count(), 2);
    EXPECT_TRUE(client.IsOnline);
}

INSTANTIATE_TEST_SUITE_P(Cuts, FramingTest,
                         ::testing::Values(FramingCase{"AllInOneRead", {}},
                                           // header bytes 1-3, then byte 4 and part of the body, then the rest
                                           FramingCase{"FirstFrameOverThreeReads", {3, 10}},
                                           FramingCase{"ByteByByte", [] {
                                                           std::vector<int> v;
                                                           // Cuts at every position from 1 to 39, so 40 bytes
                                                           // arrive one per write and the rest in one piece.
                                                           for (int i = 1; i < 40; ++i)
                                                               v.push_back(i);
                                                           return v;
                                                       }()},
                                           FramingCase{"SplitInsideSecondHeader", {41, 43}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClientTest, HeaderOnlyFrameIsDispatchedWithoutWaitingForMoreData) {
    ConnectUntilAnnounced();
    client.PingType = "Normal";
    // 0x25 with no body: answered with a keep-alive of 0 (its value reads as 0).
    server.SendRaw(Bytes("ff250400"));
    ReceivedFrame answer;
    ASSERT_TRUE(server.WaitForFrame(0x25, &answer, 2000));
    // The header is 0xFF, the id, then a little-endian two-byte length that counts the header
    // itself. 4 means no body, and the answer's 8 covers a four-byte zero value.
    EXPECT_EQ(answer.raw, Bytes("ff25080000000000"));
}

TEST_F(ClientTest, FrameWithImpossibleLengthClosesWithAClearError) {
    // Lengths 0 and 3 are both below the four-byte header. "before" is dispatched, "after" is not,
    // and the connection closes with an error naming the length. Each round reconnects because the
    // previous one ended offline.
    for (const char* bad : {"ff0f0000", "ff0f0300aabbcc"}) {
        ConnectUntilAnnounced();
        QSignalSpy errors(&client, &BNCS::SocketError);
        QSignalSpy info(&client, &BNCS::Info);
        server.SendRaw(InfoFrame("before") + Bytes(bad) + InfoFrame("after"));
        ASSERT_TRUE(WaitUntil([&] { return errors.count() == 1; })) << bad;
        EXPECT_TRUE(errors[0][0].toString().contains(QLatin1String("length"))) << bad;
        EXPECT_EQ(info.count(), 1) << bad;
        EXPECT_FALSE(client.IsOnline);
        EXPECT_TRUE(server.WaitForClose());
    }
}

TEST_F(ClientTest, NewConnectionStartsWithAnEmptyReceiveBuffer) {
    ConnectUntilAnnounced();
    QSignalSpy info(&client, &BNCS::Info);
    // Half a frame is left behind by the first connection.
    server.SendRaw(InfoFrame("stale").left(10));
    QTest::qWait(50);
    // The reconnect must drop those 10 bytes; kept, they would prefix the fresh frame and garble
    // it.
    client.Connect();
    ASSERT_TRUE(server.WaitForFrame(0x50));
    server.SendRaw(InfoFrame("fresh"));
    ASSERT_TRUE(WaitUntil([&] { return info.count() == 1; }));
    EXPECT_EQ(info[0][0].toByteArray(), "fresh");
    EXPECT_TRUE(client.IsOnline);
}

// Through the proxy.
class Socks4Test : public ClientTest {
protected:
    // Every Connect in these tests goes through the scripted proxy unless a grant has cleared the
    // switch.
    Socks4Test() {
        client.UseSOCKS4 = true;
        client.ProxyIP = "127.0.0.1";
        client.ProxyPort = QByteArray::number(proxy.Port());
    }
    ScriptedSocks4Proxy proxy;
};

TEST_F(Socks4Test, GrantSendsSelectorAtOnceAndTheAnnouncementHalfASecondLater) {
    QSignalSpy responses(&client, &BNCS::SOCKS4Response);
    QSignalSpy connected(&client, &BNCS::Connected);
    client.Connect();
    ASSERT_TRUE(proxy.WaitForRequest());
    // version 4, connect, port, 127.0.0.1, "SAAMSV"
    QByteArray expected = Bytes("0401");
    // Version 4, command 1, the port high byte first, the four address bytes, then the user id
    // with a NUL.
    expected += char(server.Port() >> 8);
    expected += char(server.Port() & 0xFF);
    expected += Bytes("7f000001") + "SAAMSV" + '\0';
    EXPECT_EQ(proxy.request, expected);
    // Connected is already emitted when the proxy gets the request, and it carries the chat
    // server's address, not the proxy's.
    ASSERT_EQ(connected.count(), 1);
    EXPECT_EQ(connected[0][0].toByteArray(), server.Address());

    ASSERT_TRUE(WaitUntil([&] { return responses.count() == 1; }));
    EXPECT_EQ(responses[0][0].toByteArray(), "SOCKS4 request granted!");
    // A grant turns the proxy switch off, which is why later Connects in these tests go direct.
    EXPECT_FALSE(client.UseSOCKS4);
    QElapsedTimer sinceGrant;
    sinceGrant.start();
    ASSERT_TRUE(WaitUntil([&] { return !proxy.bytesAfterRequest.isEmpty(); }));
    EXPECT_EQ(proxy.bytesAfterRequest, Bytes("01"));
    ASSERT_TRUE(server.WaitForFrame(0x50));
    // The announcement waits about half a second after the grant, and 400 ms leaves slack for
    // timer jitter.
    EXPECT_GE(sinceGrant.elapsed(), 400);
    EXPECT_EQ(server.received.left(1), Bytes("01"));

    // From now on the stream is chat-service frames, relayed.
    QSignalSpy info(&client, &BNCS::Info);
    server.SendRaw(InfoFrame("through the proxy"));
    ASSERT_TRUE(WaitUntil([&] { return info.count() == 1; }));
}

TEST_F(Socks4Test, ReplyInPiecesWaitsForTwoBytesAndAcceptsVersionZeroOrFour) {
    for (quint8 version : {0, 4}) {
        const QByteArray reply = ScriptedSocks4Proxy::Reply(version, 90);
        // The reply comes as 1 byte, 3 bytes, then the rest. The client must wait for version and
        // status, then drop the remaining bytes instead of parsing them as chat.
        proxy.replyPieces = {reply.left(1), reply.mid(1, 3), reply.mid(4)};
        // Switched on again each round because the previous grant cleared it.
        client.UseSOCKS4 = true;
        QSignalSpy responses(&client, &BNCS::SOCKS4Response);
        client.Connect();
        ASSERT_TRUE(server.WaitForFrame(0x50)) << int(version);
        ASSERT_EQ(responses.count(), 1);
        EXPECT_EQ(responses[0][0].toByteArray(), "SOCKS4 request granted!");
        // The reply's last bytes, arriving after the grant, were not taken for chat data.
        QSignalSpy info(&client, &BNCS::Info);
        server.SendRaw(InfoFrame("ok"));
        ASSERT_TRUE(WaitUntil([&] { return info.count() == 1; }));
        EXPECT_TRUE(client.IsOnline);
    }
}

TEST_F(Socks4Test, RefusalsAreReportedAndCloseTheConnection) {
    const std::pair<quint8, const char*> cases[] = {
        {91, "SOCKS4 request rejected!"},
        {92, "Request failed because client is not running identd!"},
        {93, "Request failed because client's identd could not confirm the user ID string in the request!"},
    };
    for (const auto& [status, text] : cases) {
        // Each refusal code is reported through SOCKS4Response, leaves the proxy switch on, and
        // the chat server never sees a connection.
        proxy.replyPieces = {ScriptedSocks4Proxy::Reply(0, status)};
        QSignalSpy responses(&client, &BNCS::SOCKS4Response);
        client.Connect();
        ASSERT_TRUE(WaitUntil([&] { return responses.count() == 1; })) << int(status);
        EXPECT_EQ(responses[0][0].toByteArray(), text);
        EXPECT_FALSE(client.IsOnline);
        EXPECT_TRUE(client.UseSOCKS4);
        EXPECT_EQ(server.connections, 0);
    }
}

TEST_F(Socks4Test, MalformedReplyClosesWithASocketErrorInsteadOfHanging) {
    // A version other than 0 or 4, or an unknown status, gives a SocketError naming SOCKS4 and no
    // SOCKS4Response.
    for (const QByteArray& reply : {ScriptedSocks4Proxy::Reply(5, 90), ScriptedSocks4Proxy::Reply(0, 77)}) {
        proxy.replyPieces = {reply};
        QSignalSpy errors(&client, &BNCS::SocketError);
        QSignalSpy responses(&client, &BNCS::SOCKS4Response);
        client.Connect();
        ASSERT_TRUE(WaitUntil([&] { return errors.count() == 1; })) << reply.toHex().constData();
        EXPECT_TRUE(errors[0][0].toString().contains(QLatin1String("SOCKS4")));
        EXPECT_EQ(responses.count(), 0);
        EXPECT_FALSE(client.IsOnline);
    }
}

TEST_F(Socks4Test, HostNameGoesOutAsTheAddressTheProxyRefuses) {
    client.Server = "chat.example:6112";
    proxy.replyPieces = {ScriptedSocks4Proxy::Reply(0, 91)};
    client.Connect();
    ASSERT_TRUE(proxy.WaitForRequest());
    // Bytes 2 to 7 are the port and the address: 6112 goes out as 17e0, and the host name, not
    // being an address, as four 0xFF bytes.
    EXPECT_EQ(proxy.request.mid(2, 6), Bytes("17e0ffffffff"));
}

TEST_F(Socks4Test, DisconnectDuringTheWaitAfterAGrantSendsNothingLater) {
    QSignalSpy responses(&client, &BNCS::SOCKS4Response);
    client.Connect();
    ASSERT_TRUE(WaitUntil([&] { return responses.count() == 1; }));
    client.Disconnect();
    // 700 ms outlasts the half-second delay, so a pending announcement would have arrived by now.
    QTest::qWait(700);
    EXPECT_TRUE(server.FramesWithId(0x50).isEmpty());
}

TEST_F(Socks4Test, ReconnectDuringTheWaitAfterAGrantAnnouncesOnlyOnce) {
    QSignalSpy responses(&client, &BNCS::SOCKS4Response);
    client.Connect();
    ASSERT_TRUE(WaitUntil([&] { return responses.count() == 1; }));
    // The grant cleared the proxy switch: this connection goes straight to the server.
    client.Connect();
    ASSERT_TRUE(server.WaitForFrame(0x50));
    QTest::qWait(700);
    // After the delay, only the direct connection's announcement is there; the one pending from
    // the proxied connection never fires.
    EXPECT_EQ(server.FramesWithId(0x50).size(), 1);
}
