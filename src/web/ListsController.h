#pragma once

#include "web/ProfileController.h"

class BotHost;
class JsonViews;
struct ListKind;

// A profile's moderation lists: reading one, adding and removing an entry. A change goes through
// the list's "//" command, with its checks and saves, where it has one.
class ListsController : public ProfileController {
  public:
    ListsController(BotHost& host, JsonViews& views) : m_host(host), m_views(views) {}

    // GET .../lists/KIND, POST .../lists/KIND/add, POST .../lists/KIND/remove
    std::optional<WebReply> Answer(const ProfileCall& call) override;

  private:
    WebReply Change(const ProfileCall& call, const ListKind& kind, bool add);
    // For a list that no command writes: the change, its file saved, and the log told.
    void ChangeWithoutCommand(int slot, const ListKind& kind, bool add, const QByteArray& entry);

    BotHost& m_host;
    JsonViews& m_views;
};
