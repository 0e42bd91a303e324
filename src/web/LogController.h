#pragma once

#include "web/ProfileController.h"

class BotHost;
class JsonViews;

// What a profile's page reads and types: the tail of its log, its roster, and the input line,
// which goes where the console's goes.
class LogController : public ProfileController {
  public:
    LogController(BotHost& host, JsonViews& views) : m_host(host), m_views(views) {}

    // GET .../log, GET .../roster, POST .../input
    std::optional<WebReply> Answer(const ProfileCall& call) override;

  private:
    BotHost& m_host;
    JsonViews& m_views;
};
