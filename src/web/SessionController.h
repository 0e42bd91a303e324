#pragma once

#include "web/WebReply.h"

class LiveHub;
class QHttpServerRequest;
class WebGate;

// Signing in and out: POST /api/signin, GET /api/session (the anti-forgery token again, for a
// page opened anew), POST /api/signout, which ends the session's live pages too.
class SessionController {
  public:
    SessionController(WebGate& gate, LiveHub& hub) : m_gate(gate), m_hub(hub) {}

    WebReply SignIn(const QHttpServerRequest& request);
    WebReply Session(const QByteArray& session);
    WebReply SignOut(const QByteArray& session);

  private:
    WebGate& m_gate;
    LiveHub& m_hub;
};
