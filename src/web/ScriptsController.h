#pragma once

#include "web/ProfileController.h"

class JsonViews;
class ScriptHost;

// A profile's scripts: loading one again from its file, or switching it off, as the commands
// "script reload NAME" and "script off NAME" do. The list itself comes with the profile's details.
class ScriptsController : public ProfileController {
  public:
    ScriptsController(ScriptHost* scripts, JsonViews& views) : m_scripts(scripts), m_views(views) {}

    // POST .../scripts/reload {"name"}, POST .../scripts/off {"name"}
    std::optional<WebReply> Answer(const ProfileCall& call) override;

  private:
    ScriptHost* m_scripts;
    JsonViews& m_views;
};
