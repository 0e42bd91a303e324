#pragma once

#include "web/ProfileController.h"

class BotHost;
class JsonViews;

// The profiles and their connections: the list of profiles, a profile's details, connect and
// disconnect, by the same calls as the console's.
class ProfilesController : public ProfileController {
  public:
    ProfilesController(BotHost& host, JsonViews& views) : m_host(host), m_views(views) {}

    // GET /api/profiles
    WebReply List();
    // GET /api/profiles/N, POST .../connect, .../disconnect
    std::optional<WebReply> Answer(const ProfileCall& call) override;

  private:
    BotHost& m_host;
    JsonViews& m_views;
};
