#pragma once

#include "web/ProfileController.h"

class BotHost;
class JsonViews;

// A profile's automatic rules and its trigger, changed through the same local commands as the
// console's ("floodban on", "settrigger #").
class RulesController : public ProfileController {
  public:
    RulesController(BotHost& host, JsonViews& views) : m_host(host), m_views(views) {}

    // POST .../rule, POST .../trigger
    std::optional<WebReply> Answer(const ProfileCall& call) override;

  private:
    BotHost& m_host;
    JsonViews& m_views;
};
