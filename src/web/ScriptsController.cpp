/*
 * Handles the two-part POST paths scripts/reload and scripts/off by naming one script to the
 * script host, and answers the refreshed details; other paths return nullopt.
 */
#include "web/ScriptsController.h"

#include "scripting/ScriptHost.h"
#include "web/JsonViews.h"
#include "web/TypedText.h"

std::optional<WebReply> ScriptsController::Answer(const ProfileCall& call) {
    if (call.get || call.rest.size() != 2 || call.rest[0] != QLatin1String("scripts"))
        return std::nullopt;
    const bool reload = call.rest[1] == QLatin1String("reload");
    if (!reload && call.rest[1] != QLatin1String("off"))
        return std::nullopt;
    const std::optional<QByteArray> name =
        TypedLine(call.body.value(QLatin1String("name")), false, MaxTypedEntryBytes);
    if (!name)
        return WebReply::Error(400, QStringLiteral("Name one script (its file name) of at most 256 bytes."));
    // With no script host, or a false result from it, the answer is 404.
    const bool done = m_scripts && (reload ? m_scripts->Reload(call.slot, *name) : m_scripts->SwitchOff(call.slot, *name));
    if (!done)
        return WebReply::Error(404, QStringLiteral("This profile has no such script."));
    return WebReply::Json(m_views.Details(call.slot));
}
