#pragma once

#include <QSslConfiguration>
#include <QTcpServer>

#include <optional>

class QTcpSocket;

// A TLS identity from PEM files: a certificate (its chain may follow it) and its private key
// without a passphrase. An error text for the operator when they cannot be used.
QString LoadTlsIdentity(const QString& certPath, const QString& keyPath, QSslConfiguration* tls);

// The web panel's listening socket. It bounds what a browser, or anything that connects, may
// cost before the HTTP server reads a byte: the number of open connections, the size of a
// request's head and body (answered 431 and 413), one request per connection, the idle time and
// the time a request may take (the connection is dropped). With a TLS configuration every connection is
// encrypted first.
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
    // The connection stops being an HTTP connection (it became a WebSocket): its idle timer, guard
    // and place among the open connections go.
    static void Release(QTcpSocket* socket);

  protected:
    void incomingConnection(qintptr handle) override;

  private:
    friend class ConnectionTicket;
    void Guard(QTcpSocket* socket);

    Limits m_limits;
    std::optional<QSslConfiguration> m_tls;
    int m_open = 0;
};
