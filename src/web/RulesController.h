#pragma once

#include "web/ProfileController.h"

class BotHost;
class JsonViews;

// A profile's automatic rules and its trigger, changed through the same local commands as the
// console's ("floodban on", "settrigger #"), and the switch that shows the channel's talk in the log.
class RulesController : public ProfileController {
  public:
    RulesController(BotHost& host, JsonViews& views) : m_host(host), m_views(views) {}

    // POST .../rule {"name", "value"}, POST .../trigger {"trigger"}, POST .../channeltalk {"value"}
    std::optional<WebReply> Answer(const ProfileCall& call) override;

  private:
    void ShowChannelTalk(int slot, bool on);

    BotHost& m_host;
    JsonViews& m_views;
};
