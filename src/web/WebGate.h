#pragma once

#include "web/WebAccess.h"
#include "web/WebReply.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QStringList>

class BotHost;
class QHttpServerRequest;

// What every request passes before a controller sees it: the Host and Origin checks, the session
// that the cookie names, the anti-forgery token of a change, and signing in, where a wrong token
// is answered late and told of in the start-up log once in a while.
class WebGate {
  public:
    struct Options {
        QHostAddress address; // the address listened on
        bool tls = false;
        // Names it answers to besides its own address and localhost (--web-host): "NAME" for any
        // port, "NAME:PORT" for that port only.
        QStringList hosts;
        // A used session's cookie older than this is sent again (WebAccess::CookieRenewMs).
        qint64 cookieRenewMs = WebAccess::CookieRenewMs;
    };

    WebGate(WebAccess& access, BotHost& host, const Options& options);

    // The port listened on: the Host checks compare with it, and the cookie is named after it.
    void SetPort(quint16 port);
    // Whether a --web-host value is a host name or address, with or without ":PORT".
    static bool ValidHostName(const QString& text);

    // Whether the Host header names this panel: another name that resolves to this machine is a
    // page on a foreign site (DNS rebinding), whose Origin would match its Host. localAddress is
    // the address the connection came to.
    bool HostAllowed(const QByteArray& hostHeader, const QHostAddress& localAddress) const;
    // The answer to a request whose Host is not this panel.
    static WebReply Misdirected();
    // Whether an Origin header names this panel itself; none is no browser's cross-site request.
    bool OwnOrigin(const QByteArray& origin, const QByteArray& hostHeader) const;

    // The session that the request's cookie names, when it is live; empty otherwise.
    QByteArray SessionOf(const QByteArray& cookieHeader);
    // The anti-forgery token of a live session; empty for none.
    QByteArray Csrf(const QByteArray& session);
    bool SessionLive(const QByteArray& session) { return !Csrf(session).isEmpty(); }
    // Whether a change comes from this panel's own page: its origin, and the session's
    // anti-forgery token, which only that page knows.
    bool ChangeAllowed(const QHttpServerRequest& request, const QByteArray& session);

    struct SignInResult {
        QByteArray session; // empty for a wrong token
        qint64 delayMs = 0; // how late a wrong token's answer goes
    };
    SignInResult SignIn(const QByteArray& token, const QHostAddress& from);
    void SignOut(const QByteArray& session);
    // The session's cookie, kept by the browser for as long as an unused session lasts.
    QByteArray SessionCookie(const QByteArray& session) const;
    QByteArray EndedSessionCookie() const;
    // The session's cookie again when the one the browser holds is due for renewal; empty otherwise.
    QByteArray RenewedCookie(const QByteArray& session);

  private:
    qint64 Now() const { return m_clock.elapsed(); }

    WebAccess& m_access;
    BotHost& m_host;
    QHostAddress m_address;
    bool m_tls;
    qint64 m_cookieRenewMs;
    quint16 m_port = 0;
    QByteArray m_cookieName; // one per port: two panels on one host keep their own sessions
    struct HostName {
        QByteArray name; // lower case
        int port;        // -1: any
    };
    QList<HostName> m_hostNames;
    QElapsedTimer m_clock;
};
