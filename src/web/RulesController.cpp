/*
 * Validates the panel's rule, channel-talk and trigger changes and turns each one into the
 * console's local command, then answers the profile's refreshed details. Only the listed rule
 * names and the checked values reach EnterLocalCommand, so the command line is built from checked
 * pieces alone. Unknown paths go back as nullopt for the next controller.
 */
#include "web/RulesController.h"

#include "bot/BotHost.h"
#include "profiles/IniFile.h"
#include "web/JsonViews.h"

using namespace LogColour;

std::optional<WebReply> RulesController::Answer(const ProfileCall& call) {
    if (call.Is(false, QLatin1String("rule"))) {
        const QString name = call.body.value(QLatin1String("name")).toString();
        const QString value = call.body.value(QLatin1String("value")).toString();
        const bool onOff = value == QLatin1String("on") || value == QLatin1String("off");
        bool isNumber = false;
        // toInt fails on "on", "off", decimals and empty text, leaving isNumber false.
        const int limit = value.toInt(&isNumber);
        const bool rule = name == QLatin1String("floodban") || name == QLatin1String("loadban") ||
                          name == QLatin1String("hashban") || name == QLatin1String("pingban");
        // Every rule takes on or off, and only pingban also takes a whole number from 0 to
        // 1000000: "pingban 250" passes, while "floodban 5" is refused.
        if (!rule ||
            !(onOff || (name == QLatin1String("pingban") && isNumber && limit >= 0 && limit <= 1000000)))
            return WebReply::Error(400, QStringLiteral("No such rule or value."));
        // The line is the rule name, a space, and the value as it was sent.
        m_host.EnterLocalCommand(call.slot, (name + QLatin1Char(' ') + value).toLatin1());
        return WebReply::Json(m_views.Details(call.slot));
    }
    if (call.Is(false, QLatin1String("channeltalk"))) {
        const QString value = call.body.value(QLatin1String("value")).toString();
        if (value != QLatin1String("on") && value != QLatin1String("off"))
            return WebReply::Error(400, QStringLiteral("Show Channel Talk is on or off."));
        ShowChannelTalk(call.slot, value == QLatin1String("on"));
        return WebReply::Json(m_views.Details(call.slot));
    }
    if (call.Is(false, QLatin1String("trigger"))) {
        const QString trigger = call.body.value(QLatin1String("trigger")).toString();
        // Only codes 33 to 126 pass: space, control characters and anything outside ASCII are
        // refused, so toLatin1 below keeps the character unchanged.
        if (trigger.size() != 1 || trigger[0].unicode() <= 32 || trigger[0].unicode() >= 127)
            return WebReply::Error(400, QStringLiteral("A trigger is one visible ASCII character."));
        m_host.EnterLocalCommand(call.slot, "settrigger " + trigger.toLatin1());
        return WebReply::Json(m_views.Details(call.slot));
    }
    return std::nullopt;
}

void RulesController::ShowChannelTalk(int slot, bool on) {
    // This goes through the same local command as the console, just as the rules do.
    m_host.EnterLocalCommand(slot, on ? "channeltalk on" : "channeltalk off");
}
