/*
 * Each web-panel request is checked here before any controller sees it. The Host header must name
 * the listening address, localhost, or a --web-host name, so that DNS rebinding fails. Origin and
 * a per-session header guard changes. WebAccess keeps the token, the sessions and the wrong-token
 * delays, and this class drives it with the monotonic clock started in the constructor. Until
 * SetPort runs, m_port is 0 and the cookie name is empty, so only --web-host names pass and no
 * cookie matches.
 */
#include "web/WebGate.h"

#include "bot/BotHost.h"
#include "web/WebAccess.h"

#include <QHttpServerRequest>

#include <algorithm>

using namespace LogColour;

namespace {

// SetPort appends the port, e.g. "halcyon_session_8080".
const char SessionCookiePrefix[] = "halcyon_session_";
const char CsrfHeader[] = "x-halcyon-csrf";
const char MisdirectedText[] =
    "This panel answers only to the address it listens on, to localhost, and to the "
    "names given with halcyon-cli's option --web-host NAME.\n";

// "name", "name:8080", "127.0.0.1:8080", "[::1]:8080": the host, without brackets, and the port
// (-1 for none). False for anything else.
bool SplitHost(const QByteArray& text, QByteArray* host, int* port) {
    QByteArray rest;
    // "[::1]:8080" yields host "::1" and rest ":8080". If the text inside the brackets does not
    // parse as IPv6, the whole text is refused.
    if (text.startsWith('[')) {
        const qsizetype close = text.indexOf(']');
        if (close < 0)
            return false;
        *host = text.mid(1, close - 1);
        rest = text.mid(close + 1);
        if (QHostAddress(QString::fromLatin1(*host)).protocol() != QAbstractSocket::IPv6Protocol)
            return false;
    } else {
        // A bare IPv6 address such as "::1" splits at its first colon into an empty host, which is
        // refused below.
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
    // Rest must be ":" then one to five digits, which also keeps toInt clear of overflow. ":0" and
    // ":99999" pass this test but fail the range check.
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

} // namespace

WebGate::WebGate(WebAccess& access, BotHost& host, const Options& options)
    : m_access(access), m_host(host), m_address(options.address), m_tls(options.tls),
      m_cookieRenewMs(options.cookieRenewMs) {
    m_clock.start();
    // Entries SplitHost rejects are dropped without notice. Kept names are trimmed and lower-case,
    // with port -1 when none was given.
    for (const QString& text : options.hosts) {
        HostName name;
        if (SplitHost(text.toLatin1().trimmed().toLower(), &name.name, &name.port))
            m_hostNames.append(name);
    }
}

void WebGate::SetPort(quint16 port) {
    m_port = port;
    m_cookieName = SessionCookiePrefix + QByteArray::number(port);
}

bool WebGate::ValidHostName(const QString& text) {
    QByteArray host;
    int port = -1;
    const QByteArray bytes = text.toLatin1();
    // Text outside Latin-1 fails the round trip. A bracketed host was already checked as IPv6, and
    // any other host may hold only letters, digits, '-', '.' and '_'.
    if (QString::fromLatin1(bytes) != text || !SplitHost(bytes, &host, &port))
        return false;
    return bytes.startsWith('[') || std::all_of(host.begin(), host.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '_';
           });
}

bool WebGate::HostAllowed(const QByteArray& header, const QHostAddress& localAddress) const {
    QByteArray name;
    int port = -1;
    if (!SplitHost(header.trimmed().toLower(), &name, &port))
        return false;
    // A Host without a port means the scheme's own.
    const int effectivePort = port >= 0 ? port : m_tls ? 443 : 80;
    // A --web-host name may carry a port other than the one listened on, as behind a reverse
    // proxy.
    for (const HostName& allowed : m_hostNames)
        if (name == allowed.name && (allowed.port < 0 || allowed.port == effectivePort))
            return true;
    // Every other form must name the port actually listened on.
    if (effectivePort != m_port)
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
    return address.isEqual(m_address) || (IsWildcard(m_address) && address.isEqual(localAddress));
}

WebReply WebGate::Misdirected() {
    WebReply reply;
    reply.status = 421;
    reply.type = "text/plain; charset=utf-8";
    reply.body = MisdirectedText;
    return reply;
}

bool WebGate::OwnOrigin(const QByteArray& origin, const QByteArray& host) const {
    // A request without Origin counts as the panel's own.
    if (origin.isEmpty())
        return true;
    const QByteArray scheme = m_tls ? "https://" : "http://";
    if (origin == scheme + host)
        return true;
    // A reverse proxy under a name given with --web-host may speak TLS to the browser for us.
    QByteArray name;
    int port = -1;
    return !m_tls && origin == "https://" + host && SplitHost(host.trimmed().toLower(), &name, &port) &&
           std::any_of(m_hostNames.begin(), m_hostNames.end(),
                       [&](const HostName& allowed) { return allowed.name == name; });
}

QByteArray WebGate::SessionOf(const QByteArray& cookieHeader) {
    for (const QByteArray& part : cookieHeader.split(';')) {
        const QByteArray cookie = part.trimmed();
        const qsizetype equals = cookie.indexOf('=');
        // Each same-named cookie is tried in order, and the first live one wins. The check goes
        // through SessionCsrf, so it marks the session used and drops one idle too long.
        if (equals > 0 && cookie.left(equals) == m_cookieName) {
            const QByteArray id = cookie.mid(equals + 1);
            if (SessionLive(id))
                return id;
        }
    }
    return {};
}

QByteArray WebGate::Csrf(const QByteArray& session) {
    return m_access.SessionCsrf(session, Now());
}

bool WebGate::ChangeAllowed(const QHttpServerRequest& request, const QByteArray& session) {
    // A dead session gives an empty csrf, which SameSecret never matches.
    const QByteArray csrf = Csrf(session);
    return OwnOrigin(request.value("origin"), request.value("host")) &&
           WebAccess::SameSecret(request.value(CsrfHeader), csrf);
}

WebGate::SignInResult WebGate::SignIn(const QByteArray& token, const QHostAddress& from) {
    if (!m_access.TokenMatches(token.trimmed())) {
        const WebAccess::WrongToken wrong = m_access.NoteWrongToken(from, Now());
        // A report of 0 means a line was written lately, so nothing is logged.
        if (wrong.report == 1)
            m_host.WriteLog(
                0,
                {{Red,
                  QStringLiteral("(BOT) Web panel: a wrong sign-in token from %1.").arg(from.toString())}});
        else if (wrong.report > 1)
            m_host.WriteLog(
                0, {{Red, QStringLiteral("(BOT) Web panel: %1 wrong sign-in tokens since the last such line, "
                                         "the latest from %2.")
                              .arg(wrong.report)
                              .arg(from.toString())}});
        // The delay is at least 1 ms, so a wrong token never returns the 0 that a successful
        // sign-in does.
        return {{}, std::max<qint64>(1, wrong.delayMs)};
    }
    // The address's failure count goes, so its next wrong token starts again at the first delay.
    m_access.NoteSignedIn(from);
    const QByteArray session = m_access.OpenSession(Now());
    m_host.WriteLog(0, {{Green, QStringLiteral("(BOT) Web panel: signed in from %1.").arg(from.toString())}});
    return {session, 0};
}

void WebGate::SignOut(const QByteArray& session) {
    m_access.CloseSession(session);
}

QByteArray WebGate::SessionCookie(const QByteArray& session) const {
    // Persistent: the session outlives a restart of the browser, as long as it may go unused.
    QByteArray cookie = m_cookieName + '=' + session + "; Path=/; HttpOnly; SameSite=Strict; Max-Age=" +
                        QByteArray::number(WebAccess::SessionIdleMs / 1000);
    // Secure is set only when this process speaks TLS, not when a proxy does.
    if (m_tls)
        cookie += "; Secure";
    return cookie;
}

QByteArray WebGate::EndedSessionCookie() const {
    // The same name and Path with Max-Age=0 make the browser discard its cookie.
    return m_cookieName + "=; Path=/; HttpOnly; SameSite=Strict; Max-Age=0";
}

QByteArray WebGate::RenewedCookie(const QByteArray& session) {
    // On success cookieSentMs becomes now, so the next renewal waits another m_cookieRenewMs. An
    // unknown session gives an empty result.
    return m_access.TakeCookieRenewal(session, Now(), m_cookieRenewMs) ? SessionCookie(session)
                                                                       : QByteArray();
}
