/*
 * Answers a profile's log tail, roster and typed input line, each path tried in turn, and gives
 * back nullopt for anything else so the next controller can try it. The input is checked before it
 * reaches ConsoleEnter, and its answer is the profile's details read after the line ran.
 */
#include "web/LogController.h"

#include "bot/ConsoleInput.h"
#include "bot/text/TextCodec.h"
#include "web/JsonViews.h"

namespace {

// As long as a console line may be.
constexpr qsizetype MaxInputBytes = 4096;

} // namespace

std::optional<WebReply> LogController::Answer(const ProfileCall& call) {
    if (call.Is(true, QLatin1String("log")))
        return WebReply::Json(m_views.LogTail(call.slot));
    if (call.Is(true, QLatin1String("roster")))
        return WebReply::Json(m_views.RosterRows(call.slot));
    if (call.Is(false, QLatin1String("input"))) {
        const QString text = call.body.value(QLatin1String("text")).toString();
        // The limit counts the bytes EncodeTyped gives, not characters, and a line break is
        // refused because it would turn one entry into two console lines.
        if (text.isEmpty() || EncodeTyped(text).size() > MaxInputBytes || text.contains(QLatin1Char('\n')) ||
            text.contains(QLatin1Char('\r')))
            return WebReply::Error(400, QStringLiteral("Type one line of at most 4096 bytes."));
        ConsoleEnter(m_host, call.slot, text);
        return WebReply::Json(m_views.Details(call.slot));
    }
    return std::nullopt;
}
