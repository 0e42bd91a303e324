/*
 * Turns the panel's greeting and announcement forms into the local commands the console would run,
 * checking each text first. Answer sends the two POST paths to Greet and Announce, which validate
 * and then pass one command line to Run. Run reads the profile's messages before and after the
 * command, so the page learns whether it took effect. Any other path goes back as nullopt.
 */
#include "web/MessagesController.h"

#include "bot/BotHost.h"
#include "bot/SettingValues.h"
#include "profiles/IniFile.h"
#include "web/JsonViews.h"
#include "web/TypedText.h"

#include <cmath>

namespace {

// A text the settings file gives back whole: longer values are cut when they are read.
std::optional<QByteArray> MessageText(const QJsonValue& value) {
    // Spaces are allowed, so a whole sentence is kept; blank text, control characters and texts
    // longer than MaxIniValueBytes are refused.
    return TypedLine(value, true, MaxIniValueBytes);
}

// Built once, from the same limit that MessageText checks.
const QString TextRefusal = QStringLiteral("Type one line of at most %1 bytes.").arg(MaxIniValueBytes);
const QString CommandRefusal =
    QStringLiteral("A text that starts with / would be a command for the server; only /me and /emote may "
                   "start it.");

} // namespace

std::optional<WebReply> MessagesController::Answer(const ProfileCall& call) {
    if (call.Is(false, QLatin1String("greet")))
        return Greet(call);
    if (call.Is(false, QLatin1String("announce")))
        return Announce(call);
    return std::nullopt;
}

WebReply MessagesController::Greet(const ProfileCall& call) {
    const QJsonValue value = call.body.value(QLatin1String("text"));
    // Blank text, or no text field at all, means off rather than a refusal; this is checked first
    // because MessageText would refuse it.
    if (value.toString().trimmed().isEmpty())
        return Run(call.slot, "greet off");
    const std::optional<QByteArray> text = MessageText(value);
    if (!text)
        return WebReply::Error(400, TextRefusal);
    if (IsServerCommand(*text))
        return WebReply::Error(400, CommandRefusal);
    return Run(call.slot, "greet " + *text);
}

WebReply MessagesController::Announce(const ProfileCall& call) {
    const QJsonValue every = call.body.value(QLatin1String("every"));
    // A number, or a number as text as a form field holds it.
    bool isNumber = every.isDouble();
    // Both 30 and "30" give 30 minutes; "abc" or a missing field leaves isNumber false.
    const double minutes = isNumber ? every.toDouble() : every.toString().trimmed().toDouble(&isNumber);
    if (!isNumber)
        return WebReply::Error(400, QStringLiteral("Say how many minutes apart, 0 to stop."));
    if (minutes == 0)
        return Run(call.slot, "announce off");
    // The negated range also refuses NaN and negatives, and the floor check refuses 1.5, so the
    // qint64 cast below never drops a fraction.
    if (!(minutes >= 1 && minutes <= MaxAnnounceMinutes) || std::floor(minutes) != minutes)
        return WebReply::Error(
            400,
            QStringLiteral("Say it every 1 to %1 minutes (a week), a whole number.").arg(MaxAnnounceMinutes));
    const std::optional<QByteArray> text = MessageText(call.body.value(QLatin1String("text")));
    if (!text)
        return WebReply::Error(400, TextRefusal);
    if (IsServerCommand(*text))
        return WebReply::Error(400, CommandRefusal);
    // Every 30 with the text hi builds "announce 30 hi".
    return Run(call.slot, "announce " + QByteArray::number(qint64(minutes)) + ' ' + *text);
}

WebReply MessagesController::Run(int slot, const QByteArray& command) {
    // Read before the command, so a command that is refused or changes nothing gives changed
    // false.
    const QJsonObject before = m_views.Messages(slot);
    // The same checks, saves and answers as the operator's "//" command; its answer goes to the log.
    m_host.EnterLocalCommand(slot, command);
    QJsonObject details = m_views.Details(slot);
    details.insert(QStringLiteral("changed"), m_views.Messages(slot) != before);
    return WebReply::Json(details);
}
