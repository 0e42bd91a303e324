/*
 * Runs a loopback TCP server that keeps one client at a time, drops the first byte that client
 * sends, cuts the rest into frames by the little-endian length in each header, and records both
 * the raw bytes and the frames. OnNewConnection replaces any earlier socket and resets all
 * per-client state. OnReadyRead appends to m_pending and hands each complete frame to onFrame.
 * WaitForFrame hands frames out in order through m_taken, so repeated waits for one id return
 * successive frames. Send wraps a body in the framing chosen at construction, and the Wait helpers
 * spin the event loop, so these slots run while a test waits.
 */
#include "ScriptedChatServer.h"

#include "Wait.h"

#include "packet/Conversions.h"
#include "packet/PacketBuilder.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

ScriptedChatServer::ScriptedChatServer(Framing framing, QObject* parent)
    : QObject(parent), m_framing(framing), m_server(new QTcpServer(this)) {
    // Port 0 lets the system choose a free port; Port and Address read the chosen one back.
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QTcpServer::newConnection, this, &ScriptedChatServer::OnNewConnection);
}

ScriptedChatServer::~ScriptedChatServer() {
    if (m_client)
        m_client->abort();
}

quint16 ScriptedChatServer::Port() const { return m_server->serverPort(); }

QByteArray ScriptedChatServer::Address() const { return "127.0.0.1:" + QByteArray::number(Port()); }

bool ScriptedChatServer::HasClient() const {
    return m_client && m_client->state() == QAbstractSocket::ConnectedState;
}

void ScriptedChatServer::OnNewConnection() {
    // One newConnection signal can cover several queued sockets, so they are drained in a loop;
    // each replaces the one before, and only the last stays current.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        if (m_client)
            m_client->abort();
        m_client = socket;
        received.clear();
        frames.clear();
        m_pending.clear();
        m_taken = 0;
        m_selectorSeen = false;
        m_reading = true;
        ++connections;
        connect(socket, &QIODevice::readyRead, this, &ScriptedChatServer::OnReadyRead);
        // Only the current socket's end counts in closes, so a socket already replaced by a newer
        // connection is not counted; every socket deletes itself later, and the QPointer m_client
        // turns null when it goes.
        connect(socket, &QAbstractSocket::disconnected, this, [this, socket] {
            if (socket == m_client)
                ++closes;
            socket->deleteLater();
        });
        if (onConnect)
            onConnect();
    }
}

void ScriptedChatServer::OnReadyRead() {
    auto* socket = qobject_cast<QTcpSocket*>(sender());
    // Bytes from a replaced socket, or any bytes after StopReading, stay unread in the socket.
    if (socket != m_client || !m_reading)
        return;
    const QByteArray data = socket->readAll();
    received += data;
    m_pending += data;
    // Only the very first byte of a connection is dropped, and only from m_pending, so received
    // still holds it.
    if (!m_selectorSeen && !m_pending.isEmpty()) {
        m_selectorSeen = true;
        m_pending.remove(0, 1);
    }
    // Chat headers are 4 bytes, with the id at offset 1 and the length at offset 2; realm headers
    // are 3 bytes, with the length at offset 0 and the id at offset 2. The length counts the
    // header: chat bytes FF 0F 08 00 followed by four more bytes make one frame with id 0x0F and a
    // 4-byte body.
    const int header = m_framing == Framing::Chat ? 4 : 3;
    while (m_pending.size() >= header) {
        const quint16 length = ReadLE16(m_pending.constData() + (m_framing == Framing::Chat ? 2 : 0));
        // A length shorter than the header would never shrink the buffer, so parsing stops there;
        // a frame not yet complete waits for the next readyRead.
        if (length < header || m_pending.size() < length)
            break;
        ReceivedFrame frame;
        frame.raw = m_pending.left(length);
        frame.id = quint8(frame.raw.at(m_framing == Framing::Chat ? 1 : 2));
        frame.body = frame.raw.mid(header);
        m_pending.remove(0, length);
        frames.append(frame);
        if (onFrame)
            onFrame(frame);
    }
}

bool ScriptedChatServer::WaitForFrame(quint8 id, ReceivedFrame* frame, int timeoutMs) {
    const bool found = WaitUntil(
        [&] {
            for (qsizetype i = m_taken; i < frames.size(); ++i)
                if (frames[i].id == id)
                    return true;
            return false;
        },
        timeoutMs);
    if (!found)
        return false;
    // The wait above only checks for a match. This scan takes the first match after m_taken, and
    // any frames with other ids before it also fall behind m_taken, so later waits will not return
    // them.
    for (qsizetype i = m_taken; i < frames.size(); ++i) {
        if (frames[i].id == id) {
            if (frame)
                *frame = frames[i];
            m_taken = i + 1;
            break;
        }
    }
    return true;
}

QList<ReceivedFrame> ScriptedChatServer::FramesWithId(quint8 id) const {
    QList<ReceivedFrame> out;
    // This ignores m_taken and returns every match from the current client.
    for (const ReceivedFrame& f : frames)
        if (f.id == id)
            out.append(f);
    return out;
}

bool ScriptedChatServer::WaitForClient(int timeoutMs) {
    return WaitUntil([this] { return HasClient(); }, timeoutMs);
}

bool ScriptedChatServer::WaitForClose(int timeoutMs) {
    return WaitUntil([this] { return !HasClient(); }, timeoutMs);
}

void ScriptedChatServer::Send(quint8 id, const QByteArray& body) {
    SendRaw(m_framing == Framing::Chat ? PacketBuilder::ChatFrame(id, body) : PacketBuilder::RealmFrame(id, body));
}

void ScriptedChatServer::SendRaw(const QByteArray& bytes) {
    // With no client the bytes are dropped; flush hands them to the system now rather than on a
    // later event-loop turn.
    if (m_client) {
        m_client->write(bytes);
        m_client->flush();
    }
}

void ScriptedChatServer::StopReading() {
    m_reading = false;
    if (m_client) {
        // Qt stops reading from the system once its own buffer is full.
        m_client->setReadBufferSize(1);
        // A small system receive buffer makes the client's unread bytes fill the connection
        // sooner.
        m_client->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
    }
}

void ScriptedChatServer::CloseClient() {
    // This is a graceful close after pending writes; the disconnected handler then counts it in
    // closes.
    if (m_client)
        m_client->disconnectFromHost();
}
