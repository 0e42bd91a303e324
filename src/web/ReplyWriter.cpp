#include "web/ReplyWriter.h"

#include "web/WebListener.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

// The reasons of the statuses the panel answers with.
QByteArray StatusLine(int status) {
    static const std::pair<int, const char*> reasons[] = {
        {200, "OK"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {421, "Misdirected Request"},
        {503, "Service Unavailable"},
    };
    QByteArray line = "HTTP/1.1 " + QByteArray::number(status) + ' ';
    for (const auto& [code, reason] : reasons)
        if (code == status)
            line += reason;
    return line + "\r\n";
}

} // namespace

void ReplyWriter::Answer(QTcpSocket* socket, const WebReply& reply) {
    if (reply.delayMs > 0)
        SendLater(socket, reply);
    else
        Send(socket, reply);
}

void ReplyWriter::Send(QTcpSocket* socket, const WebReply& reply) {
    if (!socket->isOpen() || socket->state() != QAbstractSocket::ConnectedState)
        return;
    QByteArray head = StatusLine(reply.status);
    auto header = [&head](const QByteArray& name, const QByteArray& value) {
        head += name + ": " + value + "\r\n";
    };
    header("Content-Type", reply.type);
    header("Content-Length", QByteArray::number(reply.body.size()));
    header("Cache-Control", "no-store");
    header("X-Content-Type-Options", "nosniff");
    header("X-Frame-Options", "DENY");
    header("Referrer-Policy", "no-referrer");
    header("Content-Security-Policy",
           "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
           "connect-src 'self'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'");
    if (m_options.tls)
        header("Strict-Transport-Security", "max-age=31536000");
    // One request a connection: the listener's limits then hold for every request.
    header("Connection", "close");
    for (const auto& [name, value] : reply.headers)
        header(name, value);
    socket->write(head + "\r\n" + reply.body);
    // Nothing more is read from this connection, not even a request sent along with this one.
    QObject::disconnect(socket, &QTcpSocket::readyRead, &m_server, nullptr);
    socket->disconnectFromHost();
}

void ReplyWriter::SendLater(QTcpSocket* socket, const WebReply& reply) {
    QObject::disconnect(socket, &QTcpSocket::readyRead, &m_server, nullptr);
    WebReply now = reply;
    now.delayMs = 0;
    if (m_listener->HeldConnections() >= m_options.maxHeldAnswers) {
        Send(socket, now);
        return;
    }
    // Held, the connection is the first to give its place to a new one.
    m_listener->SetHeld(socket, true);
    // Sooner than the listener's idle limit, which would drop the connection unanswered.
    const qint64 delayMs = std::min<qint64>(reply.delayMs, m_options.idleMs / 2);
    QTimer::singleShot(delayMs, socket, [this, socket = QPointer<QTcpSocket>(socket), now] {
        if (!socket)
            return;
        m_listener->SetHeld(socket, false);
        Send(socket, now);
    });
}
