/*
 * Answers a profile's details and its connect and disconnect calls. Each change replies with the
 * details read after it, so the page sees the new connection state. List serves the summaries of
 * all profiles.
 */
#include "web/ProfilesController.h"

#include "bot/BotHost.h"
#include "bot/BotSlot.h"
#include "web/JsonViews.h"

WebReply ProfilesController::List() {
    return WebReply::Json({{QStringLiteral("profiles"), m_views.Summaries()}});
}

std::optional<WebReply> ProfilesController::Answer(const ProfileCall& call) {
    // A GET of /api/profiles/N itself, with no path part after it.
    if (call.get && call.rest.isEmpty())
        return WebReply::Json(m_views.Details(call.slot));
    if (call.Is(false, QLatin1String("connect"))) {
        // As the "connect" command: a bot that is online is left as it is.
        if (m_host.Slot(call.slot)->bncs.IsOnline)
            m_host.WriteLocalReply(call.slot, "That profile is already connected!");
        else
            m_host.ConnectSlot(call.slot, true);
        return WebReply::Json(m_views.Details(call.slot));
    }
    if (call.Is(false, QLatin1String("disconnect"))) {
        // Unlike connect, this runs with no check of whether the bot is online.
        m_host.DisconnectSlot(call.slot);
        return WebReply::Json(m_views.Details(call.slot));
    }
    return std::nullopt;
}
