#pragma once

#include "bot/lists/NameKey.h"
#include "profiles/ListFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>

#include <map>
#include <optional>

// A ban that ends by itself.
struct TempBan {
    QByteArray name;
    QDateTime end; // UTC
    QByteArray by;
    QByteArray reason;
};

// The temporary bans of a slot, as "TempBans.txt" keeps them: one line each, "<name> <end> <by>
// <reason>", the end in UTC as ISO 8601. Found by name (ASCII letter case ignored) and by end,
// both indexed.
class TempBanList {
public:
    // The longest temporary ban.
    static constexpr qint64 MaxSeconds = 365 * 24 * 3600;

    // Replaces the name's record, if any.
    void Add(TempBan ban);
    bool Remove(const QByteArray& name);
    const TempBan* Find(const QByteArray& name) const;
    qsizetype size() const { return m_bans.size(); }

    // The bans that end at now or before, taken out of the list, soonest first.
    QList<TempBan> TakeEnded(const QDateTime& now);
    std::optional<QDateTime> NextEnd() const;
    // The count bans that end soonest.
    QList<TempBan> Soonest(int count) const;

    TextList Lines() const;
    // Replaces the bans with the file's lines; a line that is broken, names no name a user can
    // have, or ends further away from now than the longest ban is skipped. Returns how many were.
    int Assign(const TextList& lines, const QDateTime& now);

private:
    QHash<NameKey, TempBan> m_bans;                  // by folded name
    std::multimap<qint64, QByteArray> m_byEnd;       // end (ms since the epoch) to folded name
};

// A duration as "90s", "30m", "2h", "7d" or such parts run together ("1d12h"), in seconds; none
// for anything else, a zero duration, or one longer than the longest ban.
std::optional<qint64> ParseDuration(const QByteArray& text);
// Seconds as their two largest parts: "1d 12h", "2h 5m", "45s".
QString DurationText(qint64 seconds);
