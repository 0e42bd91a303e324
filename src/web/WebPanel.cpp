/*
 * Serves the panel over HTTP. The constructor builds the gate, writer, counters, views, hub and
 * controllers from the options, and Listen binds a WebListener and gives the gate its real port.
 * handleRequest sorts each request. A WebSocket upgrade is checked by UpgradeRefusal: if it is let
 * through, the server hands the socket on, and the newWebSocketConnection handler passes it to the
 * hub; if it is refused, the request falls to missingHandler, which picks the status. Other
 * requests pass the host check, then Route sends them to the page files, to sign-in, or through
 * RouteApi's session and change checks to RouteSignedIn, which asks the profile controllers in
 * turn.
 */
#include "web/WebPanel.h"

#include "bot/BotHost.h"
#include "web/PageFiles.h"

#include <QHttpServerRequest>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QTcpSocket>
#include <QWebSocket>

#include <utility>

using namespace LogColour;

namespace {

// The answer to a refused WebSocket upgrade, by its status.
WebReply Refusal(int status) {
    // Maps the statuses UpgradeRefusal returns to answers; 404 and any value not listed fall to
    // NotFound. 421 uses the gate's own answer, the same one a plain request to a wrong host gets.
    switch (status) {
    case 421:
        return WebGate::Misdirected();
    case 401:
        return WebReply::Error(401, QStringLiteral("Sign in first."));
    case 403:
        return WebReply::Error(403, QStringLiteral("Not from this panel's page."));
    case 503:
        return WebReply::Error(503, QStringLiteral("Too many live pages are open."));
    default:
        return WebReply::NotFound();
    }
}

} // namespace

// Members are built in their declaration order, which this list follows. m_options is moved in
// first, so the gate, writer and hub read the moved-in options, not the emptied parameter.
WebPanel::WebPanel(BotHost& host, WebAccess& access, Options options, QObject* parent)
    : QAbstractHttpServer(parent), m_host(host), m_options(std::move(options)),
      m_gate(access, host,
             {m_options.address, m_options.tls.has_value(), m_options.hosts, m_options.cookieRenewMs}),
      m_writer(*this, {m_options.tls.has_value(), m_options.maxHeldAnswers, m_options.limits.idleMs}),
      m_counters(host), m_views(host, m_counters, m_options.logLinesOnOpen, m_options.scripts),
      m_hub(host, m_gate, m_views,
            {m_options.maxLiveClients, m_options.maxUnsentBytes, m_options.maxPendingLines}),
      m_sessions(m_gate, m_hub), m_profiles(host, m_views), m_log(host, m_views), m_rules(host, m_views),
      m_lists(host, m_views), m_messages(host, m_views), m_tempBans(host, m_views),
      m_userActions(host, m_views), m_scripts(m_options.scripts, m_views) {
    // Makes the compiled-in resource collection named web available to Qt's resource system.
    Q_INIT_RESOURCE(web);
    // Qt's server warns on standard error of every refused WebSocket: anyone could fill the journal.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.httpserver.warning=false"));
    // One signal may stand for several waiting sockets, so the loop drains them all. release()
    // gives up the unique_ptr's hold, so the socket's lifetime is then up to Take.
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this, [this] {
        while (hasPendingWebSocketConnections())
            m_hub.Take(nextPendingWebSocketConnection().release());
    });
    // Each line the counters report as logged is handed to the hub, to be pushed to the live
    // pages.
    connect(&m_counters, &SlotCounters::LineLogged, &m_hub, &LiveHub::AddLine);
}

WebPanel::~WebPanel() = default;

bool WebPanel::Listen(QString* error) {
    // The listener is made here, not in the constructor, so Port, OpenConnections and HeldAnswers
    // give 0 until Listen runs. It is parented to the panel.
    m_listener = new WebListener(m_options.limits, m_options.tls, this);
    // With port 0 the system picks the port, and serverPort then reports it. This is why the gate
    // is told Port() only after listening succeeds.
    if (!m_listener->listen(m_options.address, m_options.port)) {
        *error = QStringLiteral("the web panel cannot listen on %1 port %2: %3")
                     .arg(m_options.address.toString())
                     .arg(m_options.port)
                     .arg(m_listener->errorString());
        return false;
    }
    // Only a listener that is listening is bound to the server and given to the writer.
    bind(m_listener);
    m_writer.SetListener(m_listener);
    m_gate.SetPort(Port());
    // Loopback addresses get no warning because their traffic stays on the machine; with TLS there
    // is no warning at all.
    if (!m_options.tls && !m_options.address.isLoopback())
        m_host.WriteLog(0,
                        {{Red, QStringLiteral("(BOT) Web panel: served on %1 without TLS: the sign-in token "
                                              "and the session cross the network in clear.")
                                   .arg(m_options.address.toString())}});
    return true;
}

quint16 WebPanel::Port() const {
    return m_listener ? m_listener->serverPort() : 0;
}

int WebPanel::OpenConnections() const {
    return m_listener ? m_listener->OpenConnections() : 0;
}

int WebPanel::HeldAnswers() const {
    return m_listener ? m_listener->HeldConnections() : 0;
}

QString WebPanel::Url() const {
    const QString host = m_options.address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QLatin1Char('[') + m_options.address.toString() + QLatin1Char(']')
                             : m_options.address.toString();
    return QStringLiteral("%1://%2:%3/")
        .arg(m_options.tls ? QStringLiteral("https") : QStringLiteral("http"), host)
        .arg(Port());
}

// Returning true tells the server the request is dealt with; false makes it go on to
// missingHandler.
bool WebPanel::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    // The same test as the server's own for handing the socket to its WebSocket server.
    const bool upgrade = request.value("connection").toLower().contains("upgrade") &&
                         request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0;
    if (upgrade) {
        // A refusal is answered by missingHandler, which the server calls next.
        if (UpgradeRefusal(request, *socket) != 0)
            return false;
        // From here on the socket is a WebSocket, counted among the live clients.
        WebListener::Release(socket);
        return true;
    }
    // A plain request naming a host the panel does not answer to gets 421 before any routing.
    if (!m_gate.HostAllowed(request.value("host"), socket->localAddress())) {
        m_writer.Send(socket, WebGate::Misdirected());
        return true;
    }
    m_writer.Answer(socket, Route(request));
    return true;
}

void WebPanel::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    // Only a refused upgrade comes here, at once: the same request gives the same refusal.
    m_writer.Send(socket, Refusal(UpgradeRefusal(request, *socket)));
}

// The checks run in a fixed order, and the first that fails names the status: wrong host 421,
// wrong path 404, no session 401, missing or foreign origin 403, hub full 503. So a signed-in
// browser on the right host that asks for /api/other gets 404, even when the hub is full.
int WebPanel::UpgradeRefusal(const QHttpServerRequest& request, const QTcpSocket& socket) {
    // Session and origin are read up front but only used after the host and path checks.
    const QByteArray session = m_gate.SessionOf(request.value("cookie"));
    const QByteArray origin = request.value("origin");
    if (!m_gate.HostAllowed(request.value("host"), socket.localAddress()))
        return 421;
    if (request.url().path() != QLatin1String("/api/live"))
        return 404;
    if (session.isEmpty())
        return 401;
    // A live page is a browser's, which always names its origin.
    if (origin.isEmpty() || !m_gate.OwnOrigin(origin, request.value("host")))
        return 403;
    if (m_hub.Full())
        return 503;
    return 0;
}

// The route names are compared with the fully encoded path.
WebReply WebPanel::Route(const QHttpServerRequest& request) {
    const QString path = request.url().path(QUrl::FullyEncoded);
    // Anything outside /api/ is a page file; the second argument tells PageFile whether the method
    // was GET.
    if (!path.startsWith(QLatin1String("/api/")))
        return PageFile(path, request.method() == QHttpServerRequest::Method::Get);
    // Sign-in is the only API path answered without a session, so it is checked before RouteApi
    // asks for one.
    if (path == QLatin1String("/api/signin"))
        return m_sessions.SignIn(request);
    return RouteApi(request, path);
}

// Every other API path needs a session cookie. A GET skips ChangeAllowed, but any other method
// must also pass it, or it gets 403.
WebReply WebPanel::RouteApi(const QHttpServerRequest& request, const QString& path) {
    const QByteArray session = m_gate.SessionOf(request.value("cookie"));
    if (session.isEmpty())
        return WebReply::Error(401, QStringLiteral("Sign in first."));
    const bool get = request.method() == QHttpServerRequest::Method::Get;
    if (!get && !m_gate.ChangeAllowed(request, session))
        return WebReply::Error(403, QStringLiteral("Not from this panel's page."));
    WebReply reply = RouteSignedIn(request, path, session);
    // After the answer: a session that signing out just ended gets no cookie back.
    if (const QByteArray renewed = m_gate.RenewedCookie(session); !renewed.isEmpty())
        reply.headers.append({"Set-Cookie", renewed});
    return reply;
}

// A known path with the wrong method falls through to the profile test and then to 404. For
// example, GET /api/signout splits into three parts and gets Not found.
WebReply WebPanel::RouteSignedIn(const QHttpServerRequest& request, const QString& path,
                                 const QByteArray& session) {
    const bool get = request.method() == QHttpServerRequest::Method::Get;
    if (path == QLatin1String("/api/session") && get)
        return m_sessions.Session(session);
    if (path == QLatin1String("/api/signout") && !get)
        return m_sessions.SignOut(session);
    if (path == QLatin1String("/api/profiles") && get)
        return m_profiles.List();
    // Example: /api/profiles/2/log splits into "", "api", "profiles", "2", "log", so parts.mid(4)
    // is {"log"}.
    const QStringList parts = path.split(QLatin1Char('/'));
    // "", "api", "profiles", N, ...
    if (parts.size() >= 4 && parts[2] == QLatin1String("profiles")) {
        bool ok = false;
        // toInt fails on anything that is not a number. The range test keeps slot within
        // 1..SlotCount, so slot 0, or one past the count, gets 404.
        const int slot = parts[3].toInt(&ok);
        if (ok && slot >= 1 && slot <= m_host.SlotCount()) {
            // Only non-GET requests read the body. A body that is not a JSON object gives an empty
            // object.
            const ProfileCall call{slot, get, parts.mid(4),
                                   get ? QJsonObject() : QJsonDocument::fromJson(request.body()).object()};
            // The first controller whose Answer is not empty gives the reply. When none claims the
            // path, the loop ends and 404 follows.
            for (ProfileController* controller : m_profileControllers)
                if (std::optional<WebReply> reply = controller->Answer(call))
                    return *std::move(reply);
        }
    }
    return WebReply::NotFound();
}
