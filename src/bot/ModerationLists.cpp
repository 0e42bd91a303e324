/*
 * Keeps moderation lists as text entries with a version number that each change bumps, and lets
 * each derived lookup (a name set, a first index and count per name, a substring matcher) rebuild
 * itself lazily. Each lookup holds the version it was last built from, and Stale tells it to
 * rebuild when the list has moved on since then.
 */
#include "bot/ModerationLists.h"

#include "bot/FoldedName.h"

void ModerationList::Append(const QByteArray& entry) {
    m_entries.append(entry);
    ++m_version;
}

void ModerationList::RemoveAt(qsizetype index) {
    m_entries.removeAt(index);
    ++m_version;
}

void ModerationList::Assign(TextList entries) {
    m_entries = std::move(entries);
    ++m_version;
}

// Returns true when the caller's copy is behind and records the current version at once, so the
// caller must rebuild in this same call or it will not be told again.
bool ModerationList::Stale(quint64* built) const {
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

bool NameList::Contains(const QByteArray& name) const {
    if (Stale(&m_built)) {
        m_names.clear();
        for (const QByteArray& entry : Entries())
            m_names.insert(NameKey{entry.toLower()});
    }
    return m_names.contains(FoldedName(name).Key());
}

// The name is the text before the first space, or the whole entry when it has none: "bob A" gives
// "bob".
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

// Maps each lowercased name to the index of its first entry and the number of entries with that
// name: entries "Bob x" and "bob y" give one key with first 0 and count 2.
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
    return m_names.value(FoldedName(name).Key()).count;
}

bool SubstringList::FoundIn(const QByteArray& text) const {
    if (Stale(&m_built))
        m_matcher = SubstringMatcher(Entries(), m_foldCase);
    return m_matcher.FoundIn(text);
}
