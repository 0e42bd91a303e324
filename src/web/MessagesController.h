#pragma once

#include "web/ProfileController.h"

class BotHost;
class JsonViews;

// What the bot says by itself: the greeting of users who join and the announcement said every
// so many minutes, set and ended through the same local commands as the console's ("greet ...",
// "greet off", "announce N ...", "announce off").
class MessagesController : public ProfileController {
  public:
    MessagesController(BotHost& host, JsonViews& views) : m_host(host), m_views(views) {}

    // POST .../greet {"text"}: an empty text ends the greeting.
    // POST .../announce {"every", "text"}: every 0 ends the announcement.
    std::optional<WebReply> Answer(const ProfileCall& call) override;

  private:
    WebReply Greet(const ProfileCall& call);
    WebReply Announce(const ProfileCall& call);
    // Runs the command, then answers the details and whether the messages changed.
    WebReply Run(int slot, const QByteArray& command);

    BotHost& m_host;
    JsonViews& m_views;
};
