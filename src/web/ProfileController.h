#pragma once

#include "web/WebReply.h"

#include <QJsonObject>
#include <QStringList>

#include <optional>

// A request under /api/profiles/N/ of a loaded profile, signed in and, for a change, from the
// panel's own page.
struct ProfileCall {
    int slot;
    bool get;         // a GET; anything else is a change
    QStringList rest; // the path after /api/profiles/N, by parts
    QJsonObject body; // a change's JSON body; empty for a GET

    // Whether it is the one-part path "what" with that method.
    bool Is(bool isGet, QLatin1String what) const {
        return get == isGet && rest.size() == 1 && rest[0] == what;
    }
};

// The handlers of one area of a profile's interface. Each answers the paths of its area and
// leaves every other path to the next one.
class ProfileController {
  public:
    virtual ~ProfileController() = default;
    virtual std::optional<WebReply> Answer(const ProfileCall& call) = 0;
};
