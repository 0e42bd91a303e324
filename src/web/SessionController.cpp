/*
 * Carries sign-in, the session's anti-forgery token and sign-out between the HTTP request and
 * WebGate. SignIn checks the method and origin before it reads the token; a successful sign-in
 * answers as Session does, plus the cookie. SignOut ends the session at the gate and drops its
 * live pages in LiveHub.
 */
#include "web/SessionController.h"

#include "web/LiveHub.h"
#include "web/WebGate.h"

#include <QHttpServerRequest>
#include <QJsonDocument>

WebReply SessionController::SignIn(const QHttpServerRequest& request) {
    if (request.method() != QHttpServerRequest::Method::Post)
        return WebReply::Error(405, QStringLiteral("Sign in with POST."));
    if (!m_gate.OwnOrigin(request.value("origin"), request.value("host")))
        return WebReply::Error(403, QStringLiteral("Not from this panel's page."));
    const QByteArray token =
        QJsonDocument::fromJson(request.body()).object().value(QLatin1String("token")).toString().toUtf8();
    const WebGate::SignInResult signIn = m_gate.SignIn(token, request.remoteAddress());
    if (signIn.session.isEmpty()) {
        WebReply reply = WebReply::Error(401, QStringLiteral("That token is not right."));
        // The gate's delay is carried on the refusal so that ReplyWriter holds the answer back.
        reply.delayMs = signIn.delayMs;
        return reply;
    }
    WebReply reply = Session(signIn.session);
    reply.headers.append({"Set-Cookie", m_gate.SessionCookie(signIn.session)});
    return reply;
}

WebReply SessionController::Session(const QByteArray& session) {
    return WebReply::Json({{QStringLiteral("csrf"), QString::fromLatin1(m_gate.Csrf(session))}});
}

WebReply SessionController::SignOut(const QByteArray& session) {
    m_gate.SignOut(session);
    // Once the gate forgets the session, its open WebSockets are closed too, so a signed-out page
    // stops receiving pushes.
    m_hub.DropSession(session);
    WebReply reply = WebReply::Json({});
    reply.headers.append({"Set-Cookie", m_gate.EndedSessionCookie()});
    return reply;
}
