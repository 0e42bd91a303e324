/*
 * Each change to a ModerationList bumps m_version. Each derived list keeps its own m_built and,
 * through Stale, rebuilds its mutable index at the first const query after a change. NameList
 * keeps a set of lower-cased names plus a bit filter hashed once per name. UserDatabase keeps each
 * name's first index and count. SubstringList keeps a matcher over the entries.
 */
#include "bot/lists/ModerationLists.h"

#include "bot/lists/FoldedName.h"
#include "bot/text/Numbers.h"

#include <algorithm>
#include <bit>
#include <utility>

void ModerationList::Append(const QByteArray& entry) {
    m_entries.append(entry);
    ++m_version;
}

void ModerationList::RemoveAt(qsizetype index) {
    m_entries.removeAt(index);
    ++m_version;
}

// Only the first case-insensitive match is removed.
bool ModerationList::RemoveFirstEqual(const QByteArray& text) {
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].compare(text, Qt::CaseInsensitive) == 0) {
            RemoveAt(i);
            return true;
        }
    }
    return false;
}

void ModerationList::Assign(TextList entries) {
    m_entries = std::move(entries);
    ++m_version;
}

bool ModerationList::Stale(quint64* built) const {
    // m_version starts at 1 and each m_built at 0, so the first query always builds.
    if (*built == m_version)
        return false;
    *built = m_version;
    return true;
}

void LoadList(ModerationList& list, const QString& path) {
    TextList entries;
    LoadList(entries, path);
    list.Assign(std::move(entries));
}

namespace {

// The word and the bit of a hash in a filter of a power of two words.
std::pair<size_t, quint64> FilterBit(size_t words, size_t hash) {
    // With 4 words (256 bits), hash 0x1234 masks to bit 52: word 0, bit 52.
    const size_t bit = hash & (words * 64 - 1);
    return {bit / 64, quint64(1) << (bit % 64)};
}

} // namespace

bool NameList::Contains(const QByteArray& name) const {
    if (Stale(&m_built)) {
        m_names.clear();
        for (const QByteArray& entry : Entries())
            m_names.insert(NameKey{entry.toLower()});
        // About n/4 words of 64 bits, so at least 16 bits per name: 100 names give 25, rounded up
        // to 32 words. An empty list still gets one word.
        m_filter.assign(std::bit_ceil(std::max<size_t>(1, size_t(m_names.size()) / 4)), 0);
        // The filter and the query hash with this same stored seed, so their bits agree.
        m_seed = QHashSeed::globalSeed();
        for (const NameKey& key : std::as_const(m_names)) {
            const auto [word, bit] = FilterBit(m_filter.size(), qHash(key, m_seed));
            m_filter[word] |= bit;
        }
    }
    // Most safelists are empty: a join then costs no fold and no hash.
    if (m_names.isEmpty())
        return false;
    const FoldedName folded(name);
    const auto [word, bit] = FilterBit(m_filter.size(), qHash(folded.Key(), m_seed));
    // A clear bit proves the name absent. A set bit may be a collision, so the set decides.
    return (m_filter[word] & bit) && m_names.contains(folded.Key());
}

QByteArray UserDatabase::NameOf(const QByteArray& entry) {
    const qsizetype space = entry.indexOf(' ');
    return space < 0 ? entry : entry.left(space);
}

std::optional<QByteArray> UserDatabase::AccessOf(const QByteArray& entry) {
    const qsizetype space = entry.indexOf(' ');
    if (space < 0)
        return std::nullopt;
    return entry.mid(space + 1);
}

// A level outside the signed 16-bit range gives none: "40000" yields nothing.
std::optional<int> UserDatabase::LevelOfAccess(const QByteArray& access) {
    const std::optional<qint64> level = RoundedNumber(access);
    if (!level || *level < -32768 || *level > 32767)
        return std::nullopt;
    return int(*level);
}

std::optional<int> UserDatabase::LevelOf(const QByteArray& name) const {
    const std::optional<qsizetype> entry = IndexOf(name);
    if (!entry)
        return std::nullopt;
    const std::optional<QByteArray> access = AccessOf(at(*entry));
    // An entry with no space has no access, hence no level.
    return access ? LevelOfAccess(*access) : std::nullopt;
}

// Entries ["Bob 10", "alice 5", "BOB 20"] build bob → first 0, count 2, and alice → first 1, count
// 1.
void UserDatabase::Build() const {
    if (!Stale(&m_built))
        return;
    m_names.clear();
    const TextList& entries = Entries();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const NameKey name{NameOf(entries[i]).toLower()};
        auto where = m_names.find(name);
        if (where == m_names.end())
            where = m_names.insert(name, {i, 0});
        ++where->count;
    }
}

std::optional<qsizetype> UserDatabase::IndexOf(const QByteArray& name) const {
    Build();
    const auto found = m_names.constFind(FoldedName(name).Key());
    if (found == m_names.cend())
        return std::nullopt;
    return found->first;
}

int UserDatabase::CountOf(const QByteArray& name) const {
    Build();
    // An absent name gives a value-initialized Where, so its count is 0.
    return m_names.value(FoldedName(name).Key()).count;
}

const QByteArray* SubstringList::Find(const QByteArray& text) const {
    // Rebuilt with the current entries and the case rule after any change.
    if (Stale(&m_built))
        m_matcher = SubstringMatcher(Entries(), m_foldCase);
    const std::optional<qsizetype> index = m_matcher.Find(text);
    // The pointer is into the entries and is invalid after the list next changes.
    return index ? &at(*index) : nullptr;
}
