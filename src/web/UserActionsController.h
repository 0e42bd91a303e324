#pragma once

#include "web/ProfileController.h"

class BotHost;
class JsonViews;

// Actions on a user of the channel, from the roster's rows: each runs as the profile's own account
// through the same local command as "//whois NAME", "//kick NAME", "//ban NAME" or
// "//tempban NAME DURATION", so it is logged, refused and queued as that command would be.
class UserActionsController : public ProfileController {
  public:
    UserActionsController(BotHost& host, JsonViews& views) : m_host(host), m_views(views) {}

    // POST .../roster/ACTION {"name", "duration" (tempban only)}; ACTION is whois, kick, ban or tempban.
    std::optional<WebReply> Answer(const ProfileCall& call) override;

  private:
    BotHost& m_host;
    JsonViews& m_views;
};
