/*
 * Holds the page's live websockets and pushes log lines and profile summaries to them. Take admits
 * a socket whose cookie maps to a session while room remains. AddLine gathers lines, and Push
 * sends them together about PushDelayMs after the first. A one-second Tick sends the summaries
 * when they change, pings every PingEverySeconds ticks, and drops pages that have gone silent or
 * whose session ended. Broadcast drops any socket with too much unsent data. Drop removes a socket
 * and stops both timers once none remain.
 */
#include "web/LiveHub.h"

#include "bot/BotHost.h"
#include "web/JsonViews.h"
#include "web/WebGate.h"
#include "web/WebReply.h"

#include <QWebSocket>

#include <algorithm>
#include <utility>

using namespace LogColour;

namespace {

constexpr int PushDelayMs = 100;
constexpr int PingEverySeconds = 30;
// With a ping every 30 ticks, a page can miss about two pongs before 90 silent seconds drop it.
constexpr qint64 LiveSilenceMs = 90000;

} // namespace

LiveHub::LiveHub(BotHost& host, WebGate& gate, const JsonViews& views, Limits limits)
    : m_host(host), m_gate(gate), m_views(views), m_limits(limits) {
    m_clock.start();
    // Single shot, and AddLine starts it only when idle, so later lines join the pending push
    // instead of delaying it.
    m_pushTimer.setSingleShot(true);
    connect(&m_pushTimer, &QTimer::timeout, this, &LiveHub::Push);
    connect(&m_tickTimer, &QTimer::timeout, this, &LiveHub::Tick);
}

LiveHub::~LiveHub() {
    // A socket may say it disconnected as it goes: nothing here listens any more.
    for (const Live& live : std::exchange(m_live, {})) {
        live.socket->disconnect(this);
        delete live.socket;
    }
}

void LiveHub::Take(QWebSocket* socket) {
    socket->setParent(this);
    // The page only listens: anything it says is small.
    socket->setMaxAllowedIncomingFrameSize(1024);
    socket->setMaxAllowedIncomingMessageSize(1024);
    socket->setReadBufferSize(4096);
    // The session comes from the upgrade request's Cookie header. An empty result is refused the
    // same way as a full hub.
    const QByteArray session = m_gate.SessionOf(socket->request().rawHeader("Cookie"));
    if (session.isEmpty() || Full()) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // heardMs starts at now, giving a new page the whole silence period before its first pong.
    m_live.push_back({socket, session, Now()});
    // Any pong or text message counts as hearing from the page. The entry is found by socket
    // because positions in m_live shift as others are dropped.
    auto heard = [this, socket] {
        for (Live& live : m_live)
            if (live.socket == socket)
                live.heardMs = Now();
    };
    connect(socket, &QWebSocket::pong, this, heard);
    connect(socket, &QWebSocket::textMessageReceived, this, heard);
    connect(socket, &QWebSocket::disconnected, this, [this, socket] { Drop(socket); });
    // Tick runs only while at least one page is connected.
    if (!m_tickTimer.isActive())
        m_tickTimer.start(1000);
    m_lastProfiles.clear(); // the new page gets the summaries at the next tick
}

void LiveHub::DropSession(const QByteArray& session) {
    // Iterates a copy because Drop erases from m_live.
    for (const Live& live : std::vector<Live>(m_live))
        if (live.session == session)
            Drop(live.socket);
}

void LiveHub::Drop(QWebSocket* socket) {
    const auto it = std::find_if(m_live.begin(), m_live.end(),
                                 [socket](const Live& live) { return live.socket == socket; });
    if (it == m_live.end())
        return;
    m_live.erase(it);
    // Disconnected from the hub before abort, so the disconnected signal cannot call Drop again.
    // deleteLater lets a socket that is still emitting finish first.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    // With no pages left, pending lines and the left-out count are discarded, since no one would
    // receive them.
    if (m_live.empty()) {
        m_tickTimer.stop();
        m_pushTimer.stop();
        m_pending = QJsonArray();
        m_leftOut = 0;
    }
}

void LiveHub::AddLine(int slot, quint64 number, QTime time, const QList<LogPiece>& pieces) {
    if (m_live.empty())
        return;
    // Past maxPendingLines, lines are counted rather than kept. With a limit of 500 and 520 lines
    // in one delay, 500 go out with leftOut 20.
    if (m_pending.size() >= m_limits.maxPendingLines)
        ++m_leftOut;
    else
        m_pending.append(JsonViews::PushedLine(slot, number, time, pieces));
    if (!m_pushTimer.isActive())
        m_pushTimer.start(PushDelayMs);
}

void LiveHub::Push() {
    if (m_pending.isEmpty() && m_leftOut == 0)
        return;
    const QJsonObject message = JsonViews::LogMessage(m_pending, m_leftOut);
    // Both are reset before Broadcast, which may drop sockets.
    m_pending = QJsonArray();
    m_leftOut = 0;
    Broadcast(JsonBytes(message));
}

void LiveHub::Tick() {
    const QByteArray summaries = JsonBytes(m_views.ProfilesMessage());
    if (summaries != m_lastProfiles) {
        m_lastProfiles = summaries;
        Broadcast(summaries);
    }
    // Ping on every 30th tick, about every 30 seconds.
    const bool ping = ++m_ticks % PingEverySeconds == 0;
    // A copy, because Drop erases from m_live.
    for (const Live& live : std::vector<Live>(m_live)) {
        // A page whose session ended (signed out, or pushed out by newer ones) is let go too.
        if (Now() - live.heardMs > LiveSilenceMs || !m_gate.SessionLive(live.session))
            Drop(live.socket);
        else if (ping)
            live.socket->ping();
    }
}

void LiveHub::Broadcast(const QByteArray& message) {
    for (const Live& live : std::vector<Live>(m_live)) {
        // A page that does not read is dropped, never waited for.
        if (live.socket->bytesToWrite() > m_limits.maxUnsentBytes) {
            m_host.WriteLog(
                0,
                {{Red, QStringLiteral(
                           "(BOT) Web panel: a live page fell behind by more than %1 bytes and was dropped.")
                           .arg(m_limits.maxUnsentBytes)}});
            Drop(live.socket);
            continue;
        }
        // The JSON bytes are decoded as UTF-8 and sent as a text frame.
        live.socket->sendTextMessage(QString::fromUtf8(message));
    }
}
