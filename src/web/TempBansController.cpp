/*
 * Reads a profile's running temporary bans and lifts one by name through the local unban command.
 * Lift only acts on a name the ban list holds at that moment, then answers the refreshed list
 * together with whether that ban is gone.
 */
#include "web/TempBansController.h"

#include "bot/BotHost.h"
#include "bot/BotSlot.h"
#include "web/JsonViews.h"
#include "web/TypedText.h"

std::optional<WebReply> TempBansController::Answer(const ProfileCall& call) {
    if (call.Is(true, QLatin1String("tempbans")))
        return WebReply::Json(m_views.TempBans(call.slot));
    if (!call.get && call.rest == QStringList{QStringLiteral("tempbans"), QStringLiteral("lift")})
        return Lift(call);
    return std::nullopt;
}

WebReply TempBansController::Lift(const ProfileCall& call) {
    const std::optional<QByteArray> name =
        TypedLine(call.body.value(QLatin1String("name")), false, MaxTypedEntryBytes);
    if (!name)
        return WebReply::Error(400, QStringLiteral("Name one user (no spaces) of at most 256 bytes."));
    const TempBanList& bans = m_host.Slot(call.slot)->tempBans;
    // Only a ban that runs: this button is no general unban.
    if (!bans.Find(*name))
        return WebReply::Error(404, QStringLiteral("No temporary ban of that name runs (any more)."));
    // The command can still leave the ban in place, so changed below reads the list again instead
    // of assuming success.
    m_host.EnterLocalCommand(call.slot, "unban " + *name);
    QJsonObject view = m_views.TempBans(call.slot);
    // The name still being found after the command gives changed false.
    view.insert(QStringLiteral("changed"), bans.Find(*name) == nullptr);
    return WebReply::Json(view);
}
