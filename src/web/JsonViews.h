#pragma once

#include "bot/log/ActivityLog.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QTime>

class BotHost;
class ScriptHost;
class ModerationList;
class SlotCounters;

// The JSON that the page reads, made from the bot's state: a profile's summary and details, the
// tail of its log, its roster and lists, and the messages of the live push. Handlers choose what
// to answer; the shapes are made here only.
class JsonViews {
  public:
    JsonViews(BotHost& host, const SlotCounters& counters, int logLinesOnOpen, const ScriptHost* scripts = nullptr)
        : m_host(host), m_counters(counters), m_logLinesOnOpen(logLinesOnOpen), m_scripts(scripts) {}

    // Name, state, status, channel and counts, as the list of profiles shows them.
    QJsonObject Summary(int slot) const;
    // Every profile's summary.
    QJsonArray Summaries() const;
    // The summary with the trigger, the rules' switches, the greeting and announcement, the
    // command names (for completion in the input line), the scripts' among them, and the scripts.
    QJsonObject Details(int slot) const;
    // The greeting, and the announcement with its interval in minutes (0: off), as the settings hold them.
    QJsonObject Messages(int slot) const;
    // The running temporary bans, the soonest to end first, and how many there are in all.
    QJsonObject TempBans(int slot) const;
    // The last lines of the log, and the number of the last one written.
    QJsonObject LogTail(int slot) const;
    // Name, ping, flags and product of each user in the channel.
    QJsonObject RosterRows(int slot) const;
    // The list's first entries, and how many there are in all.
    static QJsonObject ListEntries(const ModerationList& list);

    // The live push: log lines, and the profiles' summaries.
    static QJsonObject PushedLine(int slot, quint64 number, QTime time, const QList<LogPiece>& pieces);
    static QJsonObject LogMessage(const QJsonArray& lines, qint64 leftOut);
    QJsonObject ProfilesMessage() const;

  private:
    BotHost& m_host;
    const SlotCounters& m_counters;
    int m_logLinesOnOpen;
    const ScriptHost* m_scripts;
};
