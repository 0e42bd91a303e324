#pragma once

#include "web/WebReply.h"

class QObject;
class QTcpSocket;
class WebListener;

// Writes answers onto their connections: the status line, the security headers every answer
// carries, one request a connection. An answer with a delay (a wrong token's) is held back, and
// its connection is the first to give its place to a new one.
class ReplyWriter {
  public:
    struct Options {
        bool tls = false;
        int maxHeldAnswers = 32; // past it, held answers go at once
        int idleMs = 30000;      // the listener's: a held answer goes sooner
    };

    // server: the HTTP server that reads the connections, which stops reading one once it is answered.
    ReplyWriter(QObject& server, Options options) : m_server(server), m_options(options) {}

    void SetListener(WebListener* listener) { m_listener = listener; }
    // Now, or after the reply's delay.
    void Answer(QTcpSocket* socket, const WebReply& reply);
    void Send(QTcpSocket* socket, const WebReply& reply);

  private:
    void SendLater(QTcpSocket* socket, const WebReply& reply);

    QObject& m_server;
    Options m_options;
    WebListener* m_listener = nullptr;
};
