#pragma once

#include "bot/log/ActivityLog.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QTime>
#include <QTimer>

#include <vector>

class BotHost;
class JsonViews;
class QWebSocket;
class WebGate;

// The live pages: WebSockets of signed-in pages, to which new log lines are pushed a moment after
// they are written, and the profiles' summaries each second when they changed. A page that does
// not read, or whose session ended, or that is silent through several pings, is let go.
class LiveHub : public QObject {
    Q_OBJECT
  public:
    struct Limits {
        int maxClients = 16;
        // A page with more than this waiting to be sent to it is dropped.
        qint64 maxUnsentBytes = 1024 * 1024;
        // Log lines held for the next push; past it, lines are left out and the page is told.
        int maxPendingLines = 2000;
    };

    LiveHub(BotHost& host, WebGate& gate, const JsonViews& views, Limits limits);
    ~LiveHub() override;

    int Clients() const { return int(m_live.size()); }
    bool Full() const { return Clients() >= m_limits.maxClients; }
    // A page's WebSocket, once the upgrade was let through; taken only while its session is live
    // and there is room.
    void Take(QWebSocket* socket);
    // The session ended: its pages go.
    void DropSession(const QByteArray& session);
    void AddLine(int slot, quint64 number, QTime time, const QList<LogPiece>& pieces);

  private:
    struct Live {
        QWebSocket* socket;
        QByteArray session;
        qint64 heardMs; // when it last sent anything, a pong included
    };

    void Drop(QWebSocket* socket);
    void Push();
    void Tick();
    void Broadcast(const QByteArray& message);
    qint64 Now() const { return m_clock.elapsed(); }

    BotHost& m_host;
    WebGate& m_gate;
    const JsonViews& m_views;
    Limits m_limits;
    QElapsedTimer m_clock;
    std::vector<Live> m_live;
    QJsonArray m_pending; // log lines waiting for the next push
    qint64 m_leftOut = 0; // lines not held since the last push
    QTimer m_pushTimer;
    QTimer m_tickTimer;
    QByteArray m_lastProfiles; // the profiles' summaries as last pushed
    int m_ticks = 0;
};
