#include "web/WebPanel.h"

#include "bot/BotHost.h"
#include "bot/BotSlot.h"
#include "bot/ConsoleInput.h"
#include "bot/text/TextCodec.h"
#include "profiles/ListFile.h"
#include "profiles/ProfileName.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QMetaMethod>
#include <QPointer>
#include <QTcpSocket>
#include <QWebSocket>

#include <algorithm>
#include <utility>

using namespace LogColour;

namespace {

const char SessionCookiePrefix[] = "halcyon_session_";
const char CsrfHeader[] = "x-halcyon-csrf";
// An entry typed into the panel is at most this long.
constexpr qsizetype MaxEntryBytes = 256;
// Entries of a list sent to the page at once; the page says how many there are in all.
constexpr int MaxListRows = 10000;
constexpr int PushDelayMs = 100;
constexpr int PingEverySeconds = 30;
constexpr qint64 LiveSilenceMs = 90000;

struct Page {
    const char* path;
    const char* resource;
    const char* type;
};
// The only files the panel serves; any other path is not found.
constexpr Page Pages[] = {
    {"/", ":/web/index.html", "text/html; charset=utf-8"},
    {"/panel.js", ":/web/panel.js", "text/javascript; charset=utf-8"},
    {"/panel.css", ":/web/panel.css", "text/css; charset=utf-8"},
    {"/icon.svg", ":/web/icon.svg", "image/svg+xml"},
};

// "name", "name:8080", "127.0.0.1:8080", "[::1]:8080": the host, without brackets, and the port
// (-1 for none). False for anything else.
bool SplitHost(const QByteArray& text, QByteArray* host, int* port) {
    QByteArray rest;
    if (text.startsWith('[')) {
        const qsizetype close = text.indexOf(']');
        if (close < 0)
            return false;
        *host = text.mid(1, close - 1);
        rest = text.mid(close + 1);
        if (QHostAddress(QString::fromLatin1(*host)).protocol() != QAbstractSocket::IPv6Protocol)
            return false;
    } else {
        const qsizetype colon = text.indexOf(':');
        *host = colon < 0 ? text : text.left(colon);
        rest = colon < 0 ? QByteArray() : text.mid(colon);
    }
    *port = -1;
    if (host->isEmpty())
        return false;
    if (rest.isEmpty())
        return true;
    const QByteArray digits = rest.mid(1);
    if (rest[0] != ':' || digits.isEmpty() || digits.size() > 5 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    *port = digits.toInt();
    return *port >= 1 && *port <= 65535;
}

bool IsWildcard(const QHostAddress& address) {
    return address == QHostAddress::Any || address == QHostAddress::AnyIPv4 ||
           address == QHostAddress::AnyIPv6;
}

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

QByteArray Json(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray Error(const QString& text) {
    return Json({{QStringLiteral("error"), text}});
}

QByteArray WrongTokenError() {
    return Error(QStringLiteral("That token is not right."));
}

const char MisdirectedText[] =
    "This panel answers only to the address it listens on, to localhost, and to the "
    "names given with halcyon-cli's option --web-host NAME.\n";

QString Colour(LogRgb rgb) {
    return QStringLiteral("#%1").arg(rgb & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

QString StateName(SlotState state) {
    switch (state) {
    case SlotState::Offline:
        return QStringLiteral("offline");
    case SlotState::Connecting:
        return QStringLiteral("connecting");
    case SlotState::LoggedOn:
        return QStringLiteral("loggedon");
    case SlotState::InChannel:
        return QStringLiteral("inchannel");
    case SlotState::Error:
        return QStringLiteral("error");
    }
    return {};
}

QJsonArray Pieces(const QList<LogPiece>& pieces) {
    QJsonArray out;
    for (const LogPiece& piece : pieces)
        out.append(QJsonArray{Colour(piece.colour), piece.text.left(ActivityLog::MaxPieceLength)});
    return out;
}

// An entry as the operator typed it, fit for a command line: one line, within the length limit,
// and, unless spaces are allowed, one word.
std::optional<QByteArray> EntryBytes(const QJsonValue& value, bool spaces) {
    const QString text = value.toString();
    if (text.isEmpty() || text.trimmed().isEmpty())
        return std::nullopt;
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator || (!spaces && c.isSpace()))
            return std::nullopt;
    const QByteArray bytes = EncodeTyped(text);
    if (bytes.size() > MaxEntryBytes)
        return std::nullopt;
    return bytes;
}

// The list kinds: the slot's list, and the local commands that add to and remove from it (none
// for the safelist, which no command writes).
struct ListKind {
    const char* name;
    const char* add;
    const char* remove;
    bool spaces;
};
constexpr ListKind ListKinds[] = {
    {"users", "setuser", "deluser", false}, {"banned", "permban", "permdel", false},
    {"tags", "tagban", "tagdel", false},    {"phrases", "phraseban", "phrasedel", true},
    {"locked", "lock", "dellock", false},   {"safelist", nullptr, nullptr, false},
};

const ListKind* FindKind(const QString& name) {
    for (const ListKind& kind : ListKinds)
        if (name == QLatin1String(kind.name))
            return &kind;
    return nullptr;
}

const ModerationList& ListOf(const BotSlot& slot, const QString& kind) {
    if (kind == QLatin1String("users"))
        return slot.userDatabase;
    if (kind == QLatin1String("banned"))
        return slot.bannedNames;
    if (kind == QLatin1String("tags"))
        return slot.tagBans;
    if (kind == QLatin1String("phrases"))
        return slot.phraseBans;
    if (kind == QLatin1String("locked"))
        return slot.lockedNames;
    return slot.safelist;
}

} // namespace

WebPanel::WebPanel(BotHost& host, WebAccess& access, Options options, QObject* parent)
    : QAbstractHttpServer(parent), m_host(host), m_access(access), m_options(std::move(options)) {
    Q_INIT_RESOURCE(web);
    // Qt's server warns on standard error of every refused WebSocket: anyone could fill the journal.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.httpserver.warning=false"));
    m_clock.start();
    m_pushTimer.setSingleShot(true);
    connect(&m_pushTimer, &QTimer::timeout, this, &WebPanel::Push);
    connect(&m_tickTimer, &QTimer::timeout, this, &WebPanel::Tick);
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this, &WebPanel::TakeLiveClients);
    for (int slot = 1; slot <= m_host.SlotCount(); ++slot)
        WatchSlot(slot);
    for (const QString& text : m_options.hosts) {
        HostName host;
        if (SplitHost(text.toLatin1().trimmed().toLower(), &host.name, &host.port))
            m_hostNames.append(host);
    }
    connect(&m_host, &BotHost::SlotAdded, this, &WebPanel::WatchSlot);
    connect(&m_host, &BotHost::PiecesLogged, this, &WebPanel::OnPiecesLogged);
}

WebPanel::~WebPanel() {
    // A socket may say it disconnected as it goes: nothing here listens any more.
    for (const Live& live : std::exchange(m_live, {})) {
        live.socket->disconnect(this);
        delete live.socket;
    }
}

bool WebPanel::Listen(QString* error) {
    m_listener = new WebListener(m_options.limits, m_options.tls, this);
    if (!m_listener->listen(m_options.address, m_options.port)) {
        *error = QStringLiteral("the web panel cannot listen on %1 port %2: %3")
                     .arg(m_options.address.toString())
                     .arg(m_options.port)
                     .arg(m_listener->errorString());
        return false;
    }
    bind(m_listener);
    m_cookieName = SessionCookiePrefix + QByteArray::number(Port());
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

bool WebPanel::ValidHostName(const QString& text) {
    QByteArray host;
    int port = -1;
    const QByteArray bytes = text.toLatin1();
    if (QString::fromLatin1(bytes) != text || !SplitHost(bytes, &host, &port))
        return false;
    return bytes.startsWith('[') || std::all_of(host.begin(), host.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '_';
           });
}

QString WebPanel::Url() const {
    const QString host = m_options.address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QLatin1Char('[') + m_options.address.toString() + QLatin1Char(']')
                             : m_options.address.toString();
    return QStringLiteral("%1://%2:%3/")
        .arg(m_options.tls ? QStringLiteral("https") : QStringLiteral("http"), host)
        .arg(Port());
}

void WebPanel::WatchSlot(int slot) {
    if (size_t(slot) >= m_rosterChanges.size()) {
        m_rosterChanges.resize(size_t(slot) + 1);
        m_lineNumbers.resize(size_t(slot) + 1);
    }
    BotSlot* s = m_host.Slot(slot);
    if (!s)
        return;
    // halcyon-cli has no roster view: the panel takes each change, so that the next is told too.
    connect(&s->roster, &Roster::Changed, this, [this, s, slot] {
        s->roster.TakeChange();
        ++m_rosterChanges[size_t(slot)];
    });
}

// ---- HTTP

bool WebPanel::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    // The same test as the server's own for handing the socket to its WebSocket server.
    const bool upgrade = request.value("connection").toLower().contains("upgrade") &&
                         request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0;
    const bool ownHost = HostAllowed(request.value("host"), *socket);
    if (upgrade) {
        const QByteArray session = SessionOf(request.value("cookie"));
        m_refusal = !ownHost                                                   ? 421
                    : request.url().path() != QLatin1String("/api/live")       ? 404
                    : session.isEmpty()                                        ? 401
                    : !OwnOrigin(request) || request.value("origin").isEmpty() ? 403
                    : LiveClients() >= m_options.maxLiveClients                ? 503
                                                                               : 0;
        if (m_refusal != 0)
            return false;
        // From here on the socket is a WebSocket, counted among the live clients.
        WebListener::Release(socket);
        return true;
    }
    if (!ownHost) {
        m_refusal = 421;
        return false;
    }
    const Reply reply = Route(request);
    if (reply.delayMs > 0)
        AnswerLater(socket, reply.delayMs);
    else
        Send(socket, reply);
    return true;
}

void WebPanel::missingHandler(const QHttpServerRequest&, QTcpSocket* socket) {
    Reply reply;
    reply.status = m_refusal;
    if (m_refusal == 421) {
        reply.type = "text/plain; charset=utf-8";
        reply.body = MisdirectedText;
    } else {
        reply.body = Error(m_refusal == 401   ? QStringLiteral("Sign in first.")
                           : m_refusal == 403 ? QStringLiteral("Not from this panel's page.")
                           : m_refusal == 503 ? QStringLiteral("Too many live pages are open.")
                                              : QStringLiteral("Not found."));
    }
    Send(socket, reply);
    m_refusal = 404;
}

void WebPanel::Send(QTcpSocket* socket, const Reply& reply) {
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
    QObject::disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    socket->disconnectFromHost();
}

void WebPanel::AnswerLater(QTcpSocket* socket, qint64 delayMs) {
    QObject::disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    if (m_listener->HeldConnections() >= m_options.maxHeldAnswers) {
        Send(socket, {401, "application/json", WrongTokenError(), {}});
        return;
    }
    // Held, the connection is the first to give its place to a new one.
    m_listener->SetHeld(socket, true);
    // Sooner than the listener's idle limit, which would drop the connection unanswered.
    delayMs = std::min<qint64>(delayMs, m_options.limits.idleMs / 2);
    QTimer::singleShot(delayMs, socket, [this, socket = QPointer<QTcpSocket>(socket)] {
        if (!socket)
            return;
        m_listener->SetHeld(socket, false);
        Send(socket, {401, "application/json", WrongTokenError(), {}});
    });
}

QByteArray WebPanel::SessionOf(const QByteArray& cookieHeader) {
    for (const QByteArray& part : cookieHeader.split(';')) {
        const QByteArray cookie = part.trimmed();
        const qsizetype equals = cookie.indexOf('=');
        if (equals > 0 && cookie.left(equals) == m_cookieName) {
            const QByteArray id = cookie.mid(equals + 1);
            if (!m_access.SessionCsrf(id, Now()).isEmpty())
                return id;
        }
    }
    return {};
}

bool WebPanel::HostAllowed(const QByteArray& header, const QTcpSocket& socket) const {
    QByteArray name;
    int port = -1;
    if (!SplitHost(header.trimmed().toLower(), &name, &port))
        return false;
    // A Host without a port means the scheme's own.
    const int effectivePort = port >= 0 ? port : m_options.tls ? 443 : 80;
    for (const HostName& allowed : m_hostNames)
        if (name == allowed.name && (allowed.port < 0 || allowed.port == effectivePort))
            return true;
    if (effectivePort != Port())
        return false;
    if (name == "localhost")
        return true;
    QHostAddress address;
    if (!address.setAddress(QString::fromLatin1(name)))
        return false;
    if (address.isEqual(QHostAddress::LocalHost) || address.isEqual(QHostAddress::LocalHostIPv6))
        return true;
    // The address listened on (also a wildcard, which reaches this machine), and on a wildcard
    // the address this connection came to: an address, unlike a name, cannot be rebound.
    return address.isEqual(m_options.address) ||
           (IsWildcard(m_options.address) && address.isEqual(socket.localAddress()));
}

bool WebPanel::OwnOrigin(const QHttpServerRequest& request) const {
    const QByteArray origin = request.value("origin");
    if (origin.isEmpty())
        return true; // not a browser's cross-site request
    const QByteArray host = request.value("host");
    const QByteArray scheme = m_options.tls ? "https://" : "http://";
    if (origin == scheme + host)
        return true;
    // A reverse proxy under a name given with --web-host may speak TLS to the browser for us.
    QByteArray name;
    int port = -1;
    return !m_options.tls && origin == "https://" + host && SplitHost(host.trimmed().toLower(), &name, &port) &&
           std::any_of(m_hostNames.begin(), m_hostNames.end(),
                       [&](const HostName& allowed) { return allowed.name == name; });
}

WebPanel::Reply WebPanel::Route(const QHttpServerRequest& request) {
    const QString path = request.url().path(QUrl::FullyEncoded);
    if (!path.startsWith(QLatin1String("/api/"))) {
        Reply reply;
        if (request.method() != QHttpServerRequest::Method::Get) {
            reply.status = 405;
            reply.body = Error(QStringLiteral("Only GET here."));
            return reply;
        }
        for (const Page& page : Pages) {
            if (path != QLatin1String(page.path))
                continue;
            QFile file(QLatin1String(page.resource));
            if (!file.open(QIODevice::ReadOnly))
                break;
            reply.type = page.type;
            reply.body = file.readAll();
            return reply;
        }
        reply.status = 404;
        reply.body = Error(QStringLiteral("Not found."));
        return reply;
    }
    if (path == QLatin1String("/api/signin"))
        return SignIn(request);
    const QByteArray session = SessionOf(request.value("cookie"));
    if (session.isEmpty())
        return {401, "application/json", Error(QStringLiteral("Sign in first.")), {}};
    if (request.method() != QHttpServerRequest::Method::Get) {
        // A change comes from this panel's own page: it knows the session's anti-forgery token.
        const QByteArray csrf = m_access.SessionCsrf(session, Now());
        const QByteArray sent = request.value(CsrfHeader);
        if (!OwnOrigin(request) || !WebAccess::SameSecret(sent, csrf))
            return {403, "application/json", Error(QStringLiteral("Not from this panel's page.")), {}};
    }
    return Api(request, path, session);
}

WebPanel::Reply WebPanel::SignIn(const QHttpServerRequest& request) {
    if (request.method() != QHttpServerRequest::Method::Post)
        return {405, "application/json", Error(QStringLiteral("Sign in with POST.")), {}};
    if (!OwnOrigin(request))
        return {403, "application/json", Error(QStringLiteral("Not from this panel's page.")), {}};
    const QHostAddress address = request.remoteAddress();
    const QByteArray token =
        QJsonDocument::fromJson(request.body()).object().value(QLatin1String("token")).toString().toUtf8();
    if (!m_access.TokenMatches(token.trimmed())) {
        const WebAccess::WrongToken wrong = m_access.NoteWrongToken(address, Now());
        if (wrong.report == 1)
            m_host.WriteLog(0, {{Red, QStringLiteral("(BOT) Web panel: a wrong sign-in token from %1.")
                                          .arg(address.toString())}});
        else if (wrong.report > 1)
            m_host.WriteLog(
                0, {{Red, QStringLiteral("(BOT) Web panel: %1 wrong sign-in tokens since the last such line, "
                                         "the latest from %2.")
                              .arg(wrong.report)
                              .arg(address.toString())}});
        Reply reply{401, "application/json", WrongTokenError(), {}};
        reply.delayMs = std::max<qint64>(1, wrong.delayMs);
        return reply;
    }
    m_access.NoteSignedIn(address);
    const QByteArray session = m_access.OpenSession(Now());
    m_host.WriteLog(0,
                    {{Green, QStringLiteral("(BOT) Web panel: signed in from %1.").arg(address.toString())}});
    QByteArray cookie = m_cookieName + '=' + session + "; Path=/; HttpOnly; SameSite=Strict";
    if (m_options.tls)
        cookie += "; Secure";
    return {200,
            "application/json",
            Json({{QStringLiteral("csrf"), QString::fromLatin1(m_access.SessionCsrf(session, Now()))}}),
            {{"Set-Cookie", cookie}}};
}

WebPanel::Reply WebPanel::Api(const QHttpServerRequest& request, const QString& path,
                              const QByteArray& session) {
    const bool get = request.method() == QHttpServerRequest::Method::Get;
    if (path == QLatin1String("/api/session") && get)
        return {200,
                "application/json",
                Json({{QStringLiteral("csrf"), QString::fromLatin1(m_access.SessionCsrf(session, Now()))}}),
                {}};
    if (path == QLatin1String("/api/signout") && !get) {
        m_access.CloseSession(session);
        for (const Live& live : std::vector<Live>(m_live))
            if (live.session == session)
                DropLive(live.socket);
        return {200,
                "application/json",
                Json({}),
                {{"Set-Cookie", m_cookieName + "=; Path=/; HttpOnly; SameSite=Strict; Max-Age=0"}}};
    }
    if (path == QLatin1String("/api/profiles") && get) {
        QJsonArray profiles;
        for (int slot = 1; slot <= m_host.SlotCount(); ++slot)
            profiles.append(Summary(slot));
        return {200, "application/json", Json({{QStringLiteral("profiles"), profiles}}), {}};
    }
    const QStringList parts = path.split(QLatin1Char('/'));
    // "", "api", "profiles", N, ...
    if (parts.size() >= 4 && parts[2] == QLatin1String("profiles")) {
        bool ok = false;
        const int slot = parts[3].toInt(&ok);
        if (ok && slot >= 1 && slot <= m_host.SlotCount())
            return ProfileApi(request, slot, parts.mid(4));
    }
    return {404, "application/json", Error(QStringLiteral("Not found.")), {}};
}

WebPanel::Reply WebPanel::ProfileApi(const QHttpServerRequest& request, int slot, const QStringList& rest) {
    const bool get = request.method() == QHttpServerRequest::Method::Get;
    const QString what = rest.value(0);
    const QJsonObject body = get ? QJsonObject() : QJsonDocument::fromJson(request.body()).object();
    auto ok = [this, slot] { return Reply{200, "application/json", Json(Details(slot)), {}}; };
    auto bad = [](const QString& text) { return Reply{400, "application/json", Error(text), {}}; };
    if (get && rest.isEmpty())
        return ok();
    if (get && what == QLatin1String("log") && rest.size() == 1)
        return {200, "application/json",
                Json({{QStringLiteral("lines"), LogTail(slot)},
                      {QStringLiteral("last"), qint64(m_lineNumbers[size_t(slot)])}}),
                {}};
    if (get && what == QLatin1String("roster") && rest.size() == 1)
        return {200, "application/json", Json({{QStringLiteral("users"), RosterRows(slot)}}), {}};
    if (what == QLatin1String("lists") && rest.size() >= 2 && FindKind(rest[1])) {
        if (get && rest.size() == 2) {
            const ModerationList& list = ListOf(*m_host.Slot(slot), rest[1]);
            QJsonArray entries;
            for (qsizetype i = 0; i < std::min<qsizetype>(list.size(), MaxListRows); ++i)
                entries.append(DecodeBytes(list.at(i)));
            return {
                200,
                "application/json",
                Json({{QStringLiteral("entries"), entries}, {QStringLiteral("total"), qint64(list.size())}}),
                {}};
        }
        if (!get && rest.size() == 3 &&
            (rest[2] == QLatin1String("add") || rest[2] == QLatin1String("remove")))
            return ChangeList(slot, rest[1], rest[2] == QLatin1String("add"), body);
    }
    if (get || rest.size() != 1)
        return {404, "application/json", Error(QStringLiteral("Not found.")), {}};
    if (what == QLatin1String("input")) {
        const QString text = body.value(QLatin1String("text")).toString();
        if (text.isEmpty() || EncodeTyped(text).size() > 4096 || text.contains(QLatin1Char('\n')) ||
            text.contains(QLatin1Char('\r')))
            return bad(QStringLiteral("Type one line of at most 4096 bytes."));
        ConsoleEnter(m_host, slot, text);
        return ok();
    }
    if (what == QLatin1String("connect")) {
        // As the "connect" command: a bot that is online is left as it is.
        if (m_host.Slot(slot)->bncs.IsOnline)
            m_host.WriteLocalReply(slot, "That profile is already connected!");
        else
            m_host.ConnectSlot(slot, true);
        return ok();
    }
    if (what == QLatin1String("disconnect")) {
        m_host.DisconnectSlot(slot);
        return ok();
    }
    if (what == QLatin1String("rule")) {
        const QString name = body.value(QLatin1String("name")).toString();
        const QString value = body.value(QLatin1String("value")).toString();
        const bool onOff = value == QLatin1String("on") || value == QLatin1String("off");
        bool isNumber = false;
        const int limit = value.toInt(&isNumber);
        const bool rule = name == QLatin1String("floodban") || name == QLatin1String("loadban") ||
                          name == QLatin1String("hashban") || name == QLatin1String("pingban");
        if (!rule ||
            !(onOff || (name == QLatin1String("pingban") && isNumber && limit >= 0 && limit <= 1000000)))
            return bad(QStringLiteral("No such rule or value."));
        m_host.EnterLocalCommand(slot, (name + QLatin1Char(' ') + value).toLatin1());
        return ok();
    }
    if (what == QLatin1String("trigger")) {
        const QString trigger = body.value(QLatin1String("trigger")).toString();
        if (trigger.size() != 1 || trigger[0].unicode() <= 32 || trigger[0].unicode() >= 127)
            return bad(QStringLiteral("A trigger is one visible ASCII character."));
        m_host.EnterLocalCommand(slot, "settrigger " + trigger.toLatin1());
        return ok();
    }
    return {404, "application/json", Error(QStringLiteral("Not found.")), {}};
}

WebPanel::Reply WebPanel::ChangeList(int slot, const QString& kindName, bool add, const QJsonObject& body) {
    const ListKind* kind = FindKind(kindName);
    BotSlot* s = m_host.Slot(slot);
    const std::optional<QByteArray> entry = EntryBytes(body.value(QLatin1String("entry")), kind->spaces);
    if (!entry)
        return {400,
                "application/json",
                Error(kind->spaces ? QStringLiteral("Type one line of at most 256 bytes.")
                                   : QStringLiteral("Type one word (no spaces) of at most 256 bytes.")),
                {}};
    QByteArray line;
    if (add && kindName == QLatin1String("users")) {
        const QByteArray level = body.value(QLatin1String("level")).toString().trimmed().toLatin1();
        if (!UserDatabase::LevelOfAccess(level))
            return {400,
                    "application/json",
                    Error(QStringLiteral("A level is a whole number from -32768 to 32767.")),
                    {}};
        line = " " + level;
    }
    const TextList before = ListOf(*s, kindName).Entries();
    if (kind->add) {
        // The same code, checks and saves as the operator's "//" commands; their answers go to the log.
        m_host.EnterLocalCommand(slot, QByteArray(add ? kind->add : kind->remove) + ' ' + *entry + line);
    } else {
        NameList& safelist = s->safelist;
        const bool changed = add ? (safelist.Append(*entry), true) : safelist.RemoveFirstEqual(*entry);
        if (changed) {
            QString error;
            if (!SaveList(
                    ProfileFile(m_host.ProgramFolder(), m_host.ProfileName(slot), ListFileName::Safelist),
                    safelist.Entries(), &error))
                m_host.LogLine(slot, Red, error);
            else
                m_host.LogLine(slot, Green,
                               QStringLiteral("Web panel: %1 %2 the safelist.")
                                   .arg(DecodeBytes(*entry),
                                        add ? QStringLiteral("added to") : QStringLiteral("removed from")));
        }
    }
    QJsonObject details = Details(slot);
    details.insert(QStringLiteral("changed"), ListOf(*s, kindName).Entries() != before);
    return {200, "application/json", Json(details), {}};
}

// ---- What the page shows

QJsonObject WebPanel::Summary(int slot) const {
    const BotSlot* s = m_host.Slot(slot);
    return {{QStringLiteral("slot"), slot},
            {QStringLiteral("name"), m_host.ProfileName(slot)},
            {QStringLiteral("state"), StateName(s->status.state)},
            {QStringLiteral("status"), s->status.Text()},
            {QStringLiteral("channel"), s->status.channel},
            {QStringLiteral("users"), s->roster.rowCount()},
            {QStringLiteral("queue"), qint64(s->outputQueue.size())},
            {QStringLiteral("rosterChanges"), qint64(m_rosterChanges[size_t(slot)])}};
}

QJsonObject WebPanel::Details(int slot) {
    QJsonObject details = Summary(slot);
    const ModerationSwitches& switches = m_host.Switches(slot);
    details.insert(QStringLiteral("trigger"), DecodeBytes(m_host.Slot(slot)->moderation.trigger));
    details.insert(QStringLiteral("rules"),
                   QJsonObject{{QStringLiteral("floodban"), switches.floodBan},
                               {QStringLiteral("loadban"), switches.loadBan},
                               {QStringLiteral("hashban"), switches.hashBan},
                               {QStringLiteral("pingban"), switches.pingBan},
                               {QStringLiteral("pinglimit"),
                                switches.pingLimit ? QJsonValue(*switches.pingLimit) : QJsonValue()}});
    return details;
}

QJsonArray WebPanel::LogTail(int slot) const {
    const ActivityLog& log = m_host.Slot(slot)->activityLog;
    QJsonArray lines;
    for (int row = std::max(0, log.rowCount() - m_options.logLinesOnOpen); row < log.rowCount(); ++row) {
        QJsonArray pieces;
        for (const ActivityLog::Run& run : log.RowRuns(row))
            pieces.append(QJsonArray{Colour(run.colour), run.text});
        lines.append(
            QJsonObject{{QStringLiteral("time"), log.RowTimeStamp(row)}, {QStringLiteral("pieces"), pieces}});
    }
    return lines;
}

QJsonArray WebPanel::RosterRows(int slot) const {
    const Roster& roster = m_host.Slot(slot)->roster;
    QJsonArray users;
    for (int row = 0; row < roster.rowCount(); ++row)
        users.append(QJsonArray{DecodeBytes(roster.NameAt(row)), roster.PingAt(row), int(roster.FlagsAt(row)),
                                QString::fromLatin1(roster.ProductAt(row))});
    return users;
}

// ---- Live pages

void WebPanel::TakeLiveClients() {
    while (hasPendingWebSocketConnections()) {
        QWebSocket* socket = nextPendingWebSocketConnection().release();
        socket->setParent(this);
        // The page only listens: anything it says is small.
        socket->setMaxAllowedIncomingFrameSize(1024);
        socket->setMaxAllowedIncomingMessageSize(1024);
        socket->setReadBufferSize(4096);
        const QByteArray session = SessionOf(socket->request().rawHeader("Cookie"));
        if (session.isEmpty() || LiveClients() >= m_options.maxLiveClients) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_live.push_back({socket, session, Now()});
        auto heard = [this, socket] {
            for (Live& live : m_live)
                if (live.socket == socket)
                    live.heardMs = Now();
        };
        connect(socket, &QWebSocket::pong, this, heard);
        connect(socket, &QWebSocket::textMessageReceived, this, heard);
        connect(socket, &QWebSocket::disconnected, this, [this, socket] { DropLive(socket); });
        if (!m_tickTimer.isActive())
            m_tickTimer.start(1000);
        m_lastProfiles.clear(); // the new page gets the summaries at the next tick
    }
}

void WebPanel::DropLive(QWebSocket* socket) {
    const auto it = std::find_if(m_live.begin(), m_live.end(),
                                 [socket](const Live& live) { return live.socket == socket; });
    if (it == m_live.end())
        return;
    m_live.erase(it);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    if (m_live.empty()) {
        m_tickTimer.stop();
        m_pushTimer.stop();
        m_pending = QJsonArray();
        m_leftOut = 0;
    }
}

void WebPanel::OnPiecesLogged(int slot, QTime time, const QList<LogPiece>& pieces) {
    // The start-up log has no place on the page.
    if (slot <= 0 || size_t(slot) >= m_lineNumbers.size())
        return;
    // Numbered, so that a page joins the lines it was sent on opening and those pushed since
    // without a gap or a line twice.
    const quint64 number = ++m_lineNumbers[size_t(slot)];
    if (m_live.empty())
        return;
    if (m_pending.size() >= m_options.maxPendingLines) {
        ++m_leftOut;
    } else {
        m_pending.append(QJsonObject{{QStringLiteral("slot"), slot},
                                     {QStringLiteral("n"), qint64(number)},
                                     {QStringLiteral("time"), ActivityLog::TimeStamp(time)},
                                     {QStringLiteral("pieces"), Pieces(pieces)}});
    }
    if (!m_pushTimer.isActive())
        m_pushTimer.start(PushDelayMs);
}

void WebPanel::Push() {
    if (m_pending.isEmpty() && m_leftOut == 0)
        return;
    QJsonObject message{{QStringLiteral("type"), QStringLiteral("log")},
                        {QStringLiteral("lines"), m_pending}};
    if (m_leftOut > 0)
        message.insert(QStringLiteral("leftOut"), m_leftOut);
    m_pending = QJsonArray();
    m_leftOut = 0;
    Broadcast(Json(message));
}

void WebPanel::Tick() {
    QJsonArray profiles;
    for (int slot = 1; slot <= m_host.SlotCount(); ++slot)
        profiles.append(Summary(slot));
    const QByteArray summaries =
        Json({{QStringLiteral("type"), QStringLiteral("profiles")}, {QStringLiteral("profiles"), profiles}});
    if (summaries != m_lastProfiles) {
        m_lastProfiles = summaries;
        Broadcast(summaries);
    }
    const bool ping = ++m_ticks % PingEverySeconds == 0;
    for (const Live& live : std::vector<Live>(m_live)) {
        // A page whose session ended (signed out, or pushed out by newer ones) is let go too.
        if (Now() - live.heardMs > LiveSilenceMs || m_access.SessionCsrf(live.session, Now()).isEmpty())
            DropLive(live.socket);
        else if (ping)
            live.socket->ping();
    }
}

void WebPanel::Broadcast(const QByteArray& message) {
    for (const Live& live : std::vector<Live>(m_live)) {
        // A page that does not read is dropped, never waited for.
        if (live.socket->bytesToWrite() > m_options.maxUnsentBytes) {
            m_host.WriteLog(
                0,
                {{Red, QStringLiteral(
                           "(BOT) Web panel: a live page fell behind by more than %1 bytes and was dropped.")
                           .arg(m_options.maxUnsentBytes)}});
            DropLive(live.socket);
            continue;
        }
        live.socket->sendTextMessage(QString::fromUtf8(message));
    }
}
