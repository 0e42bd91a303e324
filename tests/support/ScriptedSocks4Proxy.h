#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>

class QTcpServer;
class QTcpSocket;

// A SOCKS4 proxy on 127.0.0.1 with a scripted answer. On a grant it relays to the address and port
// of the request, so a client can reach a scripted chat server through it.
class ScriptedSocks4Proxy : public QObject {
    Q_OBJECT
public:
    explicit ScriptedSocks4Proxy(QObject* parent = nullptr);
    ~ScriptedSocks4Proxy() override;

    quint16 Port() const;

    // The reply's bytes, sent in these pieces, 50 ms apart. Default: one 8-byte grant.
    QList<QByteArray> replyPieces;
    static QByteArray Reply(quint8 version, quint8 status);

    QByteArray request;           // the client's request, up to and with the user id's zero byte
    QByteArray bytesAfterRequest; // what the client sent after it (relayed on a grant)
    bool granted = false;
    bool WaitForRequest(int timeoutMs = 5000);

private:
    void OnNewConnection();
    void OnClientData();
    void SendReply(int piece);

    QTcpServer* m_server;
    QPointer<QTcpSocket> m_client;
    QPointer<QTcpSocket> m_upstream;
    QByteArray m_toUpstream;
};
