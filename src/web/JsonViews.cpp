/*
 * Builds the JSON the web page reads from the host's live state. The per-slot views read a slot's
 * status, roster, queues, settings, lists and log through BotHost, and add the counters kept by
 * SlotCounters. Details builds on Summary and Messages. Static helpers shape list pages and the
 * live-push messages, and ProfilesMessage wraps every summary for the push. Long lists are cut at
 * MaxListRows entries while a total gives the full size. Byte texts become strings through
 * DecodeBytes.
 */
#include "web/JsonViews.h"

#include "bot/BotHost.h"
#include "bot/BotSlot.h"
#include "bot/ListSharing.h"
#include "bot/SettingValues.h"
#include "bot/SettingsLook.h"
#include "bot/text/TextCodec.h"
#include "commands/CommandTable.h"
#include "scripting/ScriptHost.h"
#include "scripting/SlotScripts.h"
#include "web/SlotCounters.h"

#include <algorithm>

namespace {

// Entries of a list sent to the page at once; the page says how many there are in all.
constexpr int MaxListRows = 10000;

// Keeps the low 24 bits and writes them as six lowercase hex digits, zero-padded. For example,
// 0x00FF8000 becomes "#ff8000" and 0xAB000010 becomes "#000010".
QString Colour(LogRgb rgb) {
    return QStringLiteral("#%1").arg(rgb & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

// These lowercase names are what the page receives as "state". A value outside the listed cases
// gives an empty string.
QString StateName(SlotState state) {
    switch (state) {
    case SlotState::Offline:
        return QStringLiteral("offline");
    case SlotState::Connecting:
        return QStringLiteral("connecting");
    case SlotState::LoggedOn:
        return QStringLiteral("loggedon");
    case SlotState::InChannel:
        return QStringLiteral("inchannel");
    case SlotState::Error:
        return QStringLiteral("error");
    }
    return {};
}

// Each piece becomes a two-element array [colour, text], with its text cut to
// ActivityLog::MaxPieceLength characters.
QJsonArray Pieces(const QList<LogPiece>& pieces) {
    QJsonArray out;
    for (const LogPiece& piece : pieces)
        out.append(QJsonArray{Colour(piece.colour), piece.text.left(ActivityLog::MaxPieceLength)});
    return out;
}

} // namespace

// Sizes are converted to qint64 so they match QJsonValue's integer constructor. "rosterChanges" is
// SlotCounters' count for the slot.
QJsonObject JsonViews::Summary(int slot) const {
    const BotSlot* s = m_host.Slot(slot);
    return {{QStringLiteral("slot"), slot},
            {QStringLiteral("name"), m_host.ProfileName(slot)},
            {QStringLiteral("state"), StateName(s->status.state)},
            {QStringLiteral("status"), s->status.Text()},
            {QStringLiteral("channel"), s->status.channel},
            {QStringLiteral("users"), s->roster.rowCount()},
            {QStringLiteral("queue"), qint64(s->outputQueue.size())},
            {QStringLiteral("tempBans"), qint64(s->tempBans.size())},
            {QStringLiteral("rosterChanges"), qint64(m_counters.RosterChanges(slot))}};
}

// One summary per slot, in slot order starting at 1.
QJsonArray JsonViews::Summaries() const {
    QJsonArray profiles;
    for (int slot = 1; slot <= m_host.SlotCount(); ++slot)
        profiles.append(Summary(slot));
    return profiles;
}

QJsonObject JsonViews::Details(int slot) const {
    // Details starts from the summary, so one answer can update both the profile list and the
    // detail view.
    QJsonObject details = Summary(slot);
    const ModerationSwitches& switches = m_host.Switches(slot);
    details.insert(QStringLiteral("trigger"), DecodeBytes(m_host.Slot(slot)->moderation.trigger));
    // "pinglimit" is null when the switches hold no limit, and the number otherwise.
    details.insert(QStringLiteral("rules"),
                   QJsonObject{{QStringLiteral("floodban"), switches.floodBan},
                               {QStringLiteral("loadban"), switches.loadBan},
                               {QStringLiteral("hashban"), switches.hashBan},
                               {QStringLiteral("pingban"), switches.pingBan},
                               {QStringLiteral("pinglimit"),
                                switches.pingLimit ? QJsonValue(*switches.pingLimit) : QJsonValue()},
                               {QStringLiteral("channeltalk"), switches.showChannelTalk}});
    details.insert(QStringLiteral("messages"), Messages(slot));
    QJsonArray commands;
    // Built-in names come first, then every script command of this slot, all in one array for
    // completion.
    for (const CommandEntry& entry : CommandTable())
        commands.append(QLatin1String(entry.name));
    QJsonArray scripts;
    // Without a ScriptHost, commands hold only the built-ins and "scripts" is an empty array.
    if (m_scripts) {
        for (const AddedCommand* command : m_scripts->Commands().Of(slot))
            commands.append(DecodeBytes(command->name));
        if (const SlotScripts* slotScripts = m_scripts->Of(slot))
            for (const Script* script : slotScripts->Scripts()) {
                // A script's own commands are those whose owner equals its file name. The slot's
                // command list is walked once for each script.
                QJsonArray own;
                for (const AddedCommand* command : m_scripts->Commands().Of(slot))
                    if (command->owner == script->FileName())
                        own.append(DecodeBytes(command->name));
                scripts.append(QJsonObject{
                    {QStringLiteral("file"), script->FileName()},
                    {QStringLiteral("state"), QLatin1String(script->StateText())},
                    {QStringLiteral("error"), script->LastError()},
                    {QStringLiteral("commands"), own}});
            }
    }
    details.insert(QStringLiteral("commands"), commands);
    details.insert(QStringLiteral("scripts"), scripts);
    // Without list sharing, a fixed sentence says the lists are the profile's own files.
    details.insert(QStringLiteral("lists"), m_host.Sharing() ? m_host.Sharing()->Describe(slot)
                                                             : QStringLiteral("Lists: the profile's files."));
    return details;
}

QJsonObject JsonViews::Messages(int slot) const {
    SettingsLook& settings = m_host.Settings();
    // A hand-edited interval that is no number says nothing, as it does to the bot.
    const qint64 every = std::clamp<qint64>(
        settings.Read(slot, "Settings", "Announce Every").trimmed().toLongLong(), 0, MaxAnnounceMinutes);
    return {{QStringLiteral("greet"), DecodeBytes(settings.Read(slot, "Settings", "Greet"))},
            {QStringLiteral("announce"), DecodeBytes(settings.Read(slot, "Settings", "Announce"))},
            {QStringLiteral("announceEvery"), every}};
}

// At most MaxListRows bans are sent, soonest first, with end times in UTC ISO 8601 form. "total"
// is the full count, so the page can tell how many were left out.
QJsonObject JsonViews::TempBans(int slot) const {
    const TempBanList& bans = m_host.Slot(slot)->tempBans;
    QJsonArray rows;
    for (const TempBan& ban : bans.Soonest(MaxListRows))
        rows.append(QJsonObject{{QStringLiteral("name"), DecodeBytes(ban.name)},
                                {QStringLiteral("end"), ban.end.toUTC().toString(Qt::ISODate)},
                                {QStringLiteral("by"), DecodeBytes(ban.by)},
                                {QStringLiteral("reason"), DecodeBytes(ban.reason)}});
    return {{QStringLiteral("bans"), rows}, {QStringLiteral("total"), qint64(bans.size())}};
}

// Sends the last m_logLinesOnOpen rows, or every row if there are fewer. For example, with 50 rows
// and 200 wanted, the start is max(0, -150) = 0. "last" is SlotCounters' count of lines logged for
// the slot.
QJsonObject JsonViews::LogTail(int slot) const {
    const ActivityLog& log = m_host.Slot(slot)->activityLog;
    QJsonArray lines;
    for (int row = std::max(0, log.rowCount() - m_logLinesOnOpen); row < log.rowCount(); ++row) {
        QJsonArray pieces;
        for (const ActivityLog::Run& run : log.RowRuns(row))
            pieces.append(QJsonArray{Colour(run.colour), run.text});
        lines.append(
            QJsonObject{{QStringLiteral("time"), log.RowTimeStamp(row)}, {QStringLiteral("pieces"), pieces}});
    }
    return {{QStringLiteral("lines"), lines}, {QStringLiteral("last"), qint64(m_counters.LinesLogged(slot))}};
}

// Each user is a positional array [name, ping, flags as int, product], so the page reads the
// fields by index. The product is read as Latin-1.
QJsonObject JsonViews::RosterRows(int slot) const {
    const Roster& roster = m_host.Slot(slot)->roster;
    QJsonArray users;
    for (int row = 0; row < roster.rowCount(); ++row)
        users.append(QJsonArray{DecodeBytes(roster.NameAt(row)), roster.PingAt(row), int(roster.FlagsAt(row)),
                                QString::fromLatin1(roster.ProductAt(row))});
    return {{QStringLiteral("users"), users}};
}

// Decodes only the first MaxListRows entries. A 12000-entry list sends 10000 entries with total
// 12000.
QJsonObject JsonViews::ListEntries(const ModerationList& list) {
    QJsonArray entries;
    for (qsizetype i = 0; i < std::min<qsizetype>(list.size(), MaxListRows); ++i)
        entries.append(DecodeBytes(list.at(i)));
    return {{QStringLiteral("entries"), entries}, {QStringLiteral("total"), qint64(list.size())}};
}

// One log line for the live push. The number is cast to qint64 for JSON, and the time is formatted
// the way the log formats its own stamps.
QJsonObject JsonViews::PushedLine(int slot, quint64 number, QTime time, const QList<LogPiece>& pieces) {
    return {{QStringLiteral("slot"), slot},
            {QStringLiteral("n"), qint64(number)},
            {QStringLiteral("time"), ActivityLog::TimeStamp(time)},
            {QStringLiteral("pieces"), Pieces(pieces)}};
}

// "leftOut", the count of lines dropped since the last push, is added only when it is above 0.
QJsonObject JsonViews::LogMessage(const QJsonArray& lines, qint64 leftOut) {
    QJsonObject message{{QStringLiteral("type"), QStringLiteral("log")}, {QStringLiteral("lines"), lines}};
    if (leftOut > 0)
        message.insert(QStringLiteral("leftOut"), leftOut);
    return message;
}

// LiveHub's Tick compares these bytes with the last ones sent, so unchanged summaries cause no
// push.
QJsonObject JsonViews::ProfilesMessage() const {
    return {{QStringLiteral("type"), QStringLiteral("profiles")}, {QStringLiteral("profiles"), Summaries()}};
}
