/*
 * Keeps temporary bans indexed two ways: a hash from the lowercased name to the ban, and a
 * multimap from end time in milliseconds to that same lowercased name. Add, Remove and TakeEnded
 * keep the two in step, and lookups by name key the hash through FoldedName. Lines and Assign turn
 * the list into file lines and back, while ParseDuration and DurationText read and write the
 * lengths bans are given for.
 */
#include "bot/lists/TempBanList.h"

#include "bot/lists/FoldedName.h"

#include <QStringList>

namespace {

// A name is refused when it is empty or holds a space, a control byte or DEL; bytes above 0x7F
// pass.
bool IsUserName(const QByteArray& name) {
    if (name.isEmpty())
        return false;
    for (char c : name)
        if (quint8(c) <= 0x20 || c == 0x7F)
            return false;
    return true;
}

} // namespace

void TempBanList::Add(TempBan ban) {
    // Removing first keeps one end entry per name: otherwise the old end would stay in m_byEnd,
    // and TakeEnded would take the name out at that old end.
    Remove(ban.name);
    NameKey key{ban.name.toLower()};
    m_byEnd.emplace(ban.end.toMSecsSinceEpoch(), key.bytes);
    m_bans.insert(std::move(key), std::move(ban));
}

bool TempBanList::Remove(const QByteArray& name) {
    const auto found = m_bans.find(FoldedName(name).Key());
    if (found == m_bans.end())
        return false;
    // Several bans can end in the same millisecond, so the right entry is picked among them by its
    // folded name.
    const auto [begin, end] = m_byEnd.equal_range(found->end.toMSecsSinceEpoch());
    for (auto it = begin; it != end; ++it) {
        if (it->second == found.key().bytes) {
            m_byEnd.erase(it);
            break;
        }
    }
    m_bans.erase(found);
    return true;
}

const TempBan* TempBanList::Find(const QByteArray& name) const {
    if (m_bans.isEmpty())
        return nullptr;
    const auto found = m_bans.constFind(FoldedName(name).Key());
    return found == m_bans.cend() ? nullptr : &*found;
}

QList<TempBan> TempBanList::TakeEnded(const QDateTime& now) {
    QList<TempBan> ended;
    const qint64 nowMs = now.toMSecsSinceEpoch();
    // m_byEnd is ordered by end, so the loop stops at the first ban that ends after now; a ban
    // ending exactly at now counts as ended.
    while (!m_byEnd.empty() && m_byEnd.begin()->first <= nowMs) {
        const QByteArray key = m_byEnd.begin()->second;
        m_byEnd.erase(m_byEnd.begin());
        ended.append(m_bans.take(NameKey{key}));
    }
    return ended;
}

std::optional<QDateTime> TempBanList::NextEnd() const {
    if (m_byEnd.empty())
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(m_byEnd.begin()->first, Qt::UTC);
}

QList<TempBan> TempBanList::Soonest(int count) const {
    QList<TempBan> soonest;
    // Walks in end order, so the first count entries are the soonest; a count of zero or less
    // gives an empty list.
    for (auto it = m_byEnd.begin(); it != m_byEnd.end() && soonest.size() < count; ++it)
        soonest.append(m_bans.value(NameKey{it->second}));
    return soonest;
}

TextList TempBanList::Lines() const {
    TextList lines;
    lines.reserve(qsizetype(m_byEnd.size()));
    for (const auto& [end, key] : m_byEnd) {
        // Relies on every name in m_byEnd having a record in m_bans.
        const TempBan& ban = *m_bans.constFind(NameKey{key});
        QByteArray line = ban.name + ' ' + ban.end.toString(Qt::ISODate).toLatin1() + ' ' + ban.by;
        if (!ban.reason.isEmpty())
            line += ' ' + ban.reason;
        lines.append(line);
    }
    return lines;
}

int TempBanList::Assign(const TextList& lines, const QDateTime& now) {
    m_bans.clear();
    m_byEnd.clear();
    int skipped = 0;
    const QDateTime latest = now.addSecs(MaxSeconds);
    for (const QByteArray& line : lines) {
        const QList<QByteArray> parts = line.split(' ');
        QDateTime end = parts.size() >= 3 ? QDateTime::fromString(QString::fromLatin1(parts[1]), Qt::ISODate)
                                          : QDateTime();
        // A time without its zone could mean any; the file says UTC.
        const bool zoned = end.isValid() && end.timeSpec() != Qt::LocalTime;
        // zoned is taken before this conversion, which would give every valid time a UTC spec and
        // hide one written without its zone.
        end = end.toUTC();
        if (parts.size() < 3 || !IsUserName(parts[0]) || !zoned || end > latest) {
            ++skipped;
            continue;
        }
        // The reason starts after the three fields and their three spaces: with fields of 3, 20
        // and 2 bytes, it starts at byte 28.
        const qsizetype reasonAt = parts[0].size() + parts[1].size() + parts[2].size() + 3;
        Add({parts[0], end, parts[2], line.mid(reasonAt)});
    }
    return skipped;
}

std::optional<qint64> ParseDuration(const QByteArray& text) {
    qint64 total = 0;
    qint64 number = -1;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            // The check on every digit keeps number at most MaxSeconds, so number * unit cannot
            // overflow.
            number = (number < 0 ? 0 : number) * 10 + (c - '0');
            if (number > TempBanList::MaxSeconds)
                return std::nullopt;
            continue;
        }
        qint64 unit = 0;
        switch (c) {
        case 's': case 'S': unit = 1; break;
        case 'm': case 'M': unit = 60; break;
        case 'h': case 'H': unit = 3600; break;
        case 'd': case 'D': unit = 86400; break;
        default: return std::nullopt;
        }
        // A unit with no number before it, as in "h" or "1hm", fails.
        if (number < 0)
            return std::nullopt;
        total += number * unit;
        if (total > TempBanList::MaxSeconds)
            return std::nullopt;
        number = -1;
    }
    // A trailing number without a unit, as in "90", fails, and so does a zero total such as "0s".
    if (number >= 0 || total <= 0)
        return std::nullopt;
    return total;
}

QString DurationText(qint64 seconds) {
    const struct {
        qint64 size;
        char letter;
    } units[] = {{86400, 'd'}, {3600, 'h'}, {60, 'm'}, {1, 's'}};
    QStringList parts;
    for (const auto& unit : units) {
        // Stops at the first unit too large for what is left once a part is written: 86460 seconds
        // gives "1d", not "1d 1m"; 90061 gives "1d 1h".
        if (seconds >= unit.size && parts.size() < 2) {
            parts << QString::number(seconds / unit.size) + QLatin1Char(unit.letter);
            seconds %= unit.size;
        } else if (!parts.isEmpty()) {
            break;
        }
    }
    return parts.isEmpty() ? QStringLiteral("0s") : parts.join(u' ');
}
