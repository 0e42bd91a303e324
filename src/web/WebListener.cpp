#include "web/WebListener.h"

#include <QFile>
#include <QPointer>
#include <QSslKey>
#include <QSslSocket>
#include <QTimer>

#include <utility>

// Holds a connection's place among the open ones for as long as the socket lives, whatever
// signals are cut from it. While the connection may give up its place to a new one, the ticket
// is in one of the listener's queues.
class ConnectionTicket : public QObject {
  public:
    ConnectionTicket(WebListener* listener, QTcpSocket* socket)
        : QObject(socket), socket(socket), m_listener(listener) {
        ++listener->m_open;
        setObjectName(QStringLiteral("halcyon-ticket"));
        WebListener::Join(listener->m_waiting, this);
    }
    ~ConnectionTicket() override {
        if (m_listener) {
            WebListener::Leave(this);
            --m_listener->m_open;
        }
    }
    // The whole request is in: the connection keeps its place while it is answered.
    void RequestArrived() {
        if (m_listener)
            WebListener::Leave(this);
    }
    WebListener* Listener() const { return m_listener; }

    QTcpSocket* const socket;
    ConnectionTicket* previous = nullptr;
    ConnectionTicket* next = nullptr;
    WebListener::Queue* queue = nullptr;

  private:
    QPointer<WebListener> m_listener;
};

namespace {

// Reads along with the HTTP server, ahead of it, the head of the connection's one request: a head
// or a body over the limits is answered here and never reaches the server.
class RequestGuard : public QObject {
  public:
    RequestGuard(QTcpSocket* socket, ConnectionTicket* ticket, const WebListener::Limits& limits)
        : QObject(socket), m_socket(socket), m_ticket(ticket), m_limits(limits) {
        setObjectName(QStringLiteral("halcyon-guard"));
    }

    void OnReadyRead() {
        if (m_whole)
            return;
        // What is waiting now is what the server is about to read: it takes everything it is given.
        const qint64 available = m_socket->bytesAvailable();
        m_received += available;
        if (m_headDone) {
            if (m_received >= m_requestBytes)
                Whole();
            return;
        }
        const QByteArray arrived = m_socket->peek(std::min(available, m_limits.maxHeadBytes + 4));
        m_head += arrived.left(m_limits.maxHeadBytes + 4 - m_head.size());
        qsizetype end = m_head.indexOf("\r\n\r\n");
        qsizetype endLength = 4;
        if (end < 0) {
            end = m_head.indexOf("\n\n");
            endLength = 2;
        }
        if (end < 0 || end + endLength > m_limits.maxHeadBytes) {
            if (m_head.size() > m_limits.maxHeadBytes)
                Refuse("431 Request Header Fields Too Large");
            return;
        }
        m_headDone = true;
        const QByteArray head = m_head.left(end);
        m_head.clear();
        int lengths = 0;
        qint64 length = 0;
        for (QByteArray line : head.split('\n')) {
            line = line.trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "transfer-encoding") {
                Refuse("411 Length Required");
                return;
            }
            if (name == "content-length") {
                bool ok = false;
                length = value.toLongLong(&ok);
                if (!ok || length < 0 || ++lengths > 1) {
                    Refuse("400 Bad Request");
                    return;
                }
            }
        }
        if (length > m_limits.maxBodyBytes) {
            Refuse("413 Payload Too Large");
            return;
        }
        // A body that trickles in keeps the connection among those that may give up their place.
        m_requestBytes = end + endLength + length;
        if (m_received >= m_requestBytes)
            Whole();
    }

  private:
    void Whole() {
        m_whole = true;
        if (m_ticket)
            m_ticket->RequestArrived();
    }

    void Refuse(const char* status) {
        m_headDone = true;
        Whole();
        // The server never sees this request.
        QObject::disconnect(m_socket, &QTcpSocket::readyRead, nullptr, nullptr);
        m_socket->write(QByteArray("HTTP/1.1 ") + status +
                        "\r\nContent-Type: text/plain\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        m_socket->disconnectFromHost();
    }

    QTcpSocket* m_socket;
    QPointer<ConnectionTicket> m_ticket;
    const WebListener::Limits& m_limits;
    QByteArray m_head;
    qint64 m_received = 0;
    qint64 m_requestBytes = 0;
    bool m_headDone = false;
    bool m_whole = false;
};

const char IdleTimerName[] = "halcyon-idle";
const char DeadlineTimerName[] = "halcyon-deadline";

} // namespace

WebListener::WebListener(const Limits& limits, std::optional<QSslConfiguration> tls, QObject* parent)
    : QTcpServer(parent), m_limits(limits), m_tls(std::move(tls)) {}

void WebListener::incomingConnection(qintptr handle) {
    QTcpSocket* socket = m_tls ? new QSslSocket(this) : new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    if (m_open >= m_limits.maxConnections && !MakeRoom()) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    auto* ticket = new ConnectionTicket(this, socket);
    // A request larger than the limits together is never held whole.
    socket->setReadBufferSize(m_limits.maxHeadBytes + m_limits.maxBodyBytes + 4096);
    auto* idle = new QTimer(socket);
    idle->setObjectName(QLatin1String(IdleTimerName));
    idle->setSingleShot(true);
    idle->start(m_limits.idleMs);
    connect(idle, &QTimer::timeout, socket, &QTcpSocket::abort);
    connect(socket, &QTcpSocket::readyRead, idle, [idle, this] { idle->start(m_limits.idleMs); });
    connect(socket, &QTcpSocket::bytesWritten, idle, [idle, this] { idle->start(m_limits.idleMs); });
    auto* deadline = new QTimer(socket);
    deadline->setObjectName(QLatin1String(DeadlineTimerName));
    deadline->setSingleShot(true);
    deadline->start(m_limits.requestMs);
    connect(deadline, &QTimer::timeout, socket, &QTcpSocket::abort);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    Guard(socket, ticket);
    if (auto* tlsSocket = qobject_cast<QSslSocket*>(socket)) {
        tlsSocket->setSslConfiguration(*m_tls);
        connect(tlsSocket, &QSslSocket::encrypted, this,
                [this, tlsSocket] { addPendingConnection(tlsSocket); });
        connect(tlsSocket, &QSslSocket::sslErrors, tlsSocket, &QSslSocket::abort);
        // Only a failed handshake ends it here; later, a client closing its side is no error.
        connect(tlsSocket, &QSslSocket::errorOccurred, tlsSocket, [tlsSocket] {
            if (!tlsSocket->isEncrypted())
                tlsSocket->abort();
        });
        tlsSocket->startServerEncryption();
        return;
    }
    addPendingConnection(socket);
}

void WebListener::Guard(QTcpSocket* socket, ConnectionTicket* ticket) {
    // Connected before the HTTP server's own reading, so that it runs first.
    auto* guard = new RequestGuard(socket, ticket, m_limits);
    connect(socket, &QTcpSocket::readyRead, guard, &RequestGuard::OnReadyRead);
}

void WebListener::Join(Queue& queue, ConnectionTicket* ticket) {
    Leave(ticket);
    ticket->queue = &queue;
    ticket->previous = queue.last;
    (queue.last ? queue.last->next : queue.first) = ticket;
    queue.last = ticket;
    ++queue.size;
}

void WebListener::Leave(ConnectionTicket* ticket) {
    Queue* queue = std::exchange(ticket->queue, nullptr);
    if (!queue)
        return;
    (ticket->previous ? ticket->previous->next : queue->first) = ticket->next;
    (ticket->next ? ticket->next->previous : queue->last) = ticket->previous;
    ticket->previous = ticket->next = nullptr;
    --queue->size;
}

bool WebListener::MakeRoom() {
    // A held answer only serves whoever sent a wrong token: it goes first.
    ConnectionTicket* oldest = m_held.first ? m_held.first : m_waiting.first;
    if (!oldest)
        return false;
    QTcpSocket* socket = oldest->socket;
    delete oldest; // the place is free now, not only once the socket is gone
    socket->abort();
    return true;
}

void WebListener::SetHeld(QTcpSocket* socket, bool held) {
    auto* ticket = static_cast<ConnectionTicket*>(
        socket->findChild<QObject*>(QStringLiteral("halcyon-ticket"), Qt::FindDirectChildrenOnly));
    if (!ticket || ticket->Listener() != this)
        return;
    if (held)
        Join(m_held, ticket);
    else
        Leave(ticket);
}

void WebListener::Release(QTcpSocket* socket) {
    delete socket->findChild<QTimer*>(QLatin1String(IdleTimerName), Qt::FindDirectChildrenOnly);
    delete socket->findChild<QTimer*>(QLatin1String(DeadlineTimerName), Qt::FindDirectChildrenOnly);
    delete socket->findChild<QObject*>(QStringLiteral("halcyon-ticket"), Qt::FindDirectChildrenOnly);
    delete socket->findChild<QObject*>(QStringLiteral("halcyon-guard"), Qt::FindDirectChildrenOnly);
}

QString LoadTlsIdentity(const QString& certPath, const QString& keyPath, QSslConfiguration* tls) {
    if (!QSslSocket::supportsSsl())
        return QStringLiteral("this system's Qt has no TLS support.");
    const QList<QSslCertificate> chain = QSslCertificate::fromPath(certPath, QSsl::Pem);
    if (chain.isEmpty())
        return QStringLiteral("%1 holds no PEM certificate.").arg(certPath);
    QFile keyFile(keyPath);
    if (!keyFile.open(QIODevice::ReadOnly))
        return QStringLiteral("%1 cannot be read: %2").arg(keyPath, keyFile.errorString());
    const QByteArray pem = keyFile.read(1024 * 1024);
    QSslKey key;
    for (const QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
        key = QSslKey(pem, algorithm, QSsl::Pem);
        if (!key.isNull())
            break;
    }
    if (key.isNull())
        return QStringLiteral("%1 holds no PEM private key without a passphrase.").arg(keyPath);
    *tls = QSslConfiguration::defaultConfiguration();
    tls->setLocalCertificateChain(chain);
    tls->setPrivateKey(key);
    tls->setPeerVerifyMode(QSslSocket::VerifyNone);
    return {};
}
