/*
 * Plays a SOCKS4 proxy on loopback. It collects the client's request up to the user id's
 * terminating zero and answers with the scripted replyPieces, one every 50 ms. On a grant it
 * connects upstream to the address and port in the request and relays in both directions. Bytes
 * the client sends after its request wait in m_toUpstream until the upstream connects. A new
 * connection aborts both the old client and the old upstream and clears the recorded state.
 */
#include "ScriptedSocks4Proxy.h"

#include "Wait.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

ScriptedSocks4Proxy::ScriptedSocks4Proxy(QObject* parent) : QObject(parent), m_server(new QTcpServer(this)) {
    // SendReply treats only a status of 90 as a grant, so the default reply grants.
    replyPieces = {Reply(0, 90)};
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QTcpServer::newConnection, this, &ScriptedSocks4Proxy::OnNewConnection);
}

ScriptedSocks4Proxy::~ScriptedSocks4Proxy() {
    if (m_client)
        m_client->abort();
    if (m_upstream)
        m_upstream->abort();
}

quint16 ScriptedSocks4Proxy::Port() const { return m_server->serverPort(); }

QByteArray ScriptedSocks4Proxy::Reply(quint8 version, quint8 status) {
    QByteArray reply(8, '\0');
    reply[0] = char(version);
    reply[1] = char(status);
    return reply;
}

bool ScriptedSocks4Proxy::WaitForRequest(int timeoutMs) {
    // A complete request is the 8 fixed bytes plus at least the user id's zero, hence the size of
    // 9 and the trailing zero.
    return WaitUntil([this] { return request.size() >= 9 && request.endsWith('\0'); }, timeoutMs);
}

void ScriptedSocks4Proxy::OnNewConnection() {
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        if (m_client)
            m_client->abort();
        if (m_upstream)
            m_upstream->abort();
        m_client = socket;
        m_toUpstream.clear();
        granted = false;
        request.clear();
        bytesAfterRequest.clear();
        connect(socket, &QIODevice::readyRead, this, &ScriptedSocks4Proxy::OnClientData);
        connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void ScriptedSocks4Proxy::OnClientData() {
    if (!m_client)
        return;
    QByteArray data = m_client->readAll();
    const bool complete = request.size() >= 9 && request.endsWith('\0');
    if (!complete) {
        // The search starts at overall offset 8, so zero bytes in the port or address are not
        // taken as the end. For example, with 3 bytes already held, the search starts at index 5
        // of the new data.
        const qsizetype zero = data.indexOf('\0', std::max<qsizetype>(0, 8 - request.size()));
        if (zero < 0) {
            request += data;
            return;
        }
        request += data.left(zero + 1);
        data = data.mid(zero + 1);
        // The reply starts as soon as the request is whole, before any upstream exists; the bytes
        // that follow are kept for later.
        SendReply(0);
    }
    bytesAfterRequest += data;
    if (m_upstream && m_upstream->state() == QAbstractSocket::ConnectedState)
        m_upstream->write(data);
    else
        m_toUpstream += data;
}

void ScriptedSocks4Proxy::SendReply(int piece) {
    if (!m_client || piece >= replyPieces.size())
        return;
    m_client->write(replyPieces[piece]);
    m_client->flush();
    // Each later piece follows on a timer, so the client sees the reply split across separate
    // reads.
    if (piece + 1 < replyPieces.size()) {
        QTimer::singleShot(50, this, [this, piece] { SendReply(piece + 1); });
        return;
    }
    // The grant check uses all pieces joined, so a status byte split off from the version byte
    // still counts. Any other status leaves the client connected with no upstream.
    const QByteArray reply = replyPieces.join();
    if (reply.size() < 2 || quint8(reply[1]) != 90)
        return;
    granted = true;
    // The port is bytes 2–3 and the IPv4 address bytes 4–7, both big-endian; bytes 17 70 give port
    // 6000.
    const quint16 port = quint16(quint8(request[2]) << 8 | quint8(request[3]));
    const quint32 ip = quint32(quint8(request[4])) << 24 | quint32(quint8(request[5])) << 16 |
                       quint32(quint8(request[6])) << 8 | quint32(quint8(request[7]));
    QTcpSocket* upstream = new QTcpSocket(this);
    // The handlers capture a QPointer, so data from upstream is dropped once the client has gone
    // instead of being written to a deleted socket.
    QPointer<QTcpSocket> client = m_client;
    m_upstream = upstream;
    connect(upstream, &QAbstractSocket::connected, this, [this, upstream] {
        // Everything buffered before the connection completed goes out in one write, ahead of any
        // later relayed data, which keeps the order.
        upstream->write(m_toUpstream);
        m_toUpstream.clear();
    });
    connect(upstream, &QIODevice::readyRead, this, [upstream, client] {
        if (client)
            client->write(upstream->readAll());
    });
    connect(upstream, &QAbstractSocket::disconnected, this, [upstream, client] {
        if (client)
            client->disconnectFromHost();
        upstream->deleteLater();
    });
    m_upstream->connectToHost(QHostAddress(ip), port);
}
