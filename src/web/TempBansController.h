#pragma once

#include "web/ProfileController.h"

class BotHost;
class JsonViews;

// A profile's running temporary bans: reading them, and lifting one through the local command
// "unban NAME", which ends it, saves the list and tells the server.
class TempBansController : public ProfileController {
  public:
    TempBansController(BotHost& host, JsonViews& views) : m_host(host), m_views(views) {}

    // GET .../tempbans, POST .../tempbans/lift {"name"}
    std::optional<WebReply> Answer(const ProfileCall& call) override;

  private:
    WebReply Lift(const ProfileCall& call);

    BotHost& m_host;
    JsonViews& m_views;
};
