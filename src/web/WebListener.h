#pragma once

#include <QSslConfiguration>
#include <QTcpServer>

#include <optional>

class ConnectionTicket;
class QTcpSocket;

// A TLS identity from PEM files: a certificate (its chain may follow it) and its private key
// without a passphrase. An error text for the operator when they cannot be used.
QString LoadTlsIdentity(const QString& certPath, const QString& keyPath, QSslConfiguration* tls);

// The web panel's listening socket. It bounds what a browser, or anything that connects, may
// cost before the HTTP server reads a byte: the number of open connections, the size of a
// request's head and body (answered 431 and 413), one request per connection, the idle time and
// the time a request may take (the connection is dropped). With a TLS configuration every connection is
// encrypted first.
// When every place is taken, a new connection takes the place of the oldest one held for a late
// answer, else of the oldest one whose request has not arrived whole: connections that send
// nothing cannot keep out a page that asks (behind an SSH tunnel they all come from 127.0.0.1).
class WebListener : public QTcpServer {
    Q_OBJECT
  public:
    struct Limits {
        int maxConnections = 64;
        qint64 maxHeadBytes = 16 * 1024;
        qint64 maxBodyBytes = 64 * 1024;
        int idleMs = 30000;
        // The whole of a request, however steadily it trickles in.
        int requestMs = 60000;
    };

    explicit WebListener(const Limits& limits, std::optional<QSslConfiguration> tls = std::nullopt,
                         QObject* parent = nullptr);

    const Limits& limits() const { return m_limits; }
    int OpenConnections() const { return m_open; }
    // The request is in and its answer is held back for a while: until then the connection may give
    // its place to a new one, before any other.
    void SetHeld(QTcpSocket* socket, bool held);
    int HeldConnections() const { return m_held.size; }
    // The connection stops being an HTTP connection (it became a WebSocket): its idle timer, guard
    // and place among the open connections go.
    static void Release(QTcpSocket* socket);

  protected:
    void incomingConnection(qintptr handle) override;

  private:
    friend class ConnectionTicket;
    // Connections in the order they joined it, linked through their tickets: joining, leaving
    // and finding the oldest take constant time.
    struct Queue {
        ConnectionTicket* first = nullptr;
        ConnectionTicket* last = nullptr;
        int size = 0;
    };
    void Guard(QTcpSocket* socket, ConnectionTicket* ticket);
    static void Join(Queue& queue, ConnectionTicket* ticket);
    static void Leave(ConnectionTicket* ticket);
    // Frees a place by dropping a connection that may give up its place; false when none may.
    bool MakeRoom();

    Limits m_limits;
    std::optional<QSslConfiguration> m_tls;
    int m_open = 0;
    Queue m_waiting; // no whole request yet
    Queue m_held;    // waiting for a late answer
};
