#pragma once

#include "bot/log/ActivityLog.h"
#include "web/WebAccess.h"
#include "web/WebListener.h"

#include <QAbstractHttpServer>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSslConfiguration>
#include <QTimer>

#include <optional>
#include <vector>

class BotHost;
class QWebSocket;

// The web panel of halcyon-cli: the page (compiled in), a JSON interface under /api/ for the
// state of every profile, its log, roster, rules and lists, and a WebSocket (/api/live) that
// pushes new log lines and status changes. Everything it changes goes through the same calls as
// the console: ConsoleEnter, the "//" local commands, ConnectSlot and DisconnectSlot.
class WebPanel : public QAbstractHttpServer {
    Q_OBJECT
  public:
    struct Options {
        QHostAddress address = QHostAddress(QHostAddress::LocalHost);
        quint16 port = 0; // 0: one the system picks
        std::optional<QSslConfiguration> tls;
        // Host names it answers to besides its own address and localhost (--web-host): "NAME" for
        // any port, "NAME:PORT" for that port only.
        QStringList hosts;
        WebListener::Limits limits;
        int maxLiveClients = 16;
        // A WebSocket client with more than this waiting to be sent to it is dropped.
        qint64 maxUnsentBytes = 1024 * 1024;
        // Log lines a page is given when it opens a profile.
        int logLinesOnOpen = 300;
        // Log lines held for the next push; past it, lines are left out and the page is told.
        int maxPendingLines = 2000;
        // Wrong-token answers held back at once; past it they are answered at once.
        int maxHeldAnswers = 32;
    };

    WebPanel(BotHost& host, WebAccess& access, Options options, QObject* parent = nullptr);
    ~WebPanel() override;

    // False, with the reason, when the address cannot be listened on.
    bool Listen(QString* error);
    quint16 Port() const;
    // Where a browser reaches the panel: "http://127.0.0.1:8080/".
    QString Url() const;
    int LiveClients() const { return int(m_live.size()); }
    int OpenConnections() const;
    int HeldAnswers() const;
    // Whether a --web-host value is a host name or address, with or without ":PORT".
    static bool ValidHostName(const QString& text);

  protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

  private:
    struct Reply {
        int status = 200;
        QByteArray type = "application/json";
        QByteArray body;
        QList<std::pair<QByteArray, QByteArray>> headers;
        qint64 delayMs = 0; // a wrong token's answer waits this long
    };
    struct Live {
        QWebSocket* socket;
        QByteArray session;
        qint64 heardMs; // when it last sent anything, a pong included
    };

    Reply Route(const QHttpServerRequest& request);
    Reply Api(const QHttpServerRequest& request, const QString& path, const QByteArray& session);
    Reply SignIn(const QHttpServerRequest& request);
    Reply ProfileApi(const QHttpServerRequest& request, int slot, const QStringList& rest);
    Reply ChangeList(int slot, const QString& kind, bool add, const QJsonObject& body);
    void Send(QTcpSocket* socket, const Reply& reply);
    void AnswerLater(QTcpSocket* socket, qint64 delayMs);
    // Whether the Host header names this panel: another name that resolves to this machine is a
    // page on a foreign site (DNS rebinding), whose Origin would match its Host.
    bool HostAllowed(const QByteArray& host, const QTcpSocket& socket) const;

    // The session that the request's cookie names, when it is live; empty otherwise.
    QByteArray SessionOf(const QByteArray& cookieHeader);
    // Whether an Origin header names this panel itself.
    bool OwnOrigin(const QHttpServerRequest& request) const;

    QJsonObject Summary(int slot) const;
    QJsonObject Details(int slot);
    QJsonArray LogTail(int slot) const;
    QJsonArray RosterRows(int slot) const;

    void TakeLiveClients();
    void DropLive(QWebSocket* socket);
    void OnPiecesLogged(int slot, QTime time, const QList<LogPiece>& pieces);
    void Push();
    void Tick();
    void Broadcast(const QByteArray& message);
    void WatchSlot(int slot);
    qint64 Now() const { return m_clock.elapsed(); }

    BotHost& m_host;
    WebAccess& m_access;
    Options m_options;
    WebListener* m_listener = nullptr;
    QElapsedTimer m_clock;
    std::vector<Live> m_live;
    QJsonArray m_pending; // log lines waiting for the next push
    qint64 m_leftOut = 0; // lines not held since the last push
    QTimer m_pushTimer;
    QTimer m_tickTimer;
    QByteArray m_lastProfiles;            // the profiles' summaries as last pushed
    std::vector<quint64> m_rosterChanges; // by slot: roster changes so far
    std::vector<quint64> m_lineNumbers;   // by slot: log lines written since the panel started
    int m_ticks = 0;
    int m_refusal = 404; // the status missingHandler answers with
    QByteArray m_cookieName; // one per port: two panels on one host keep their own sessions
    struct HostName {
        QByteArray name; // lower case
        int port;        // -1: any
    };
    QList<HostName> m_hostNames;
};
