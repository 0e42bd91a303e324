#pragma once

#include "bot/lists/NameKey.h"
#include "bot/lists/SubstringMatcher.h"
#include "profiles/ListFile.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

// A slot's list whose entries change only through these methods. Each kind below keeps an index
// over the entries for the question the bot asks at every join or line of talk; the index is
// rebuilt at the first question after a change, so it is never older than the list.
class ModerationList {
public:
    const TextList& Entries() const { return m_entries; }
    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    const QByteArray& at(qsizetype index) const { return m_entries.at(index); }

    void Append(const QByteArray& entry);
    void RemoveAt(qsizetype index);
    // Removes the first entry equal to the text without regard to ASCII letter case; false when
    // there is none.
    bool RemoveFirstEqual(const QByteArray& text);
    void Assign(TextList entries);

    bool operator==(const TextList& entries) const { return m_entries == entries; }

protected:
    // Whether the index built at version *built is out of date; brings *built up to date.
    bool Stale(quint64* built) const;

private:
    TextList m_entries;
    quint64 m_version = 1;
};

// Replaces the list's entries with the file's (see the plain LoadList).
void LoadList(ModerationList& list, const QString& path);

// Names compared without regard to ASCII letter case: permanent bans, locked users.
class NameList : public ModerationList {
public:
    bool Contains(const QByteArray& name) const;

private:
    mutable quint64 m_built = 0;
    mutable QSet<NameKey> m_names;
    // A bit for the hash of each name, at least sixteen bits to a name: nearly every joiner is
    // told apart by one bit of this small table, without a look into the set.
    mutable std::vector<quint64> m_filter;
    mutable size_t m_seed = 0;
};

// The user database: entries "name level"; the first entry of a name counts.
class UserDatabase : public ModerationList {
public:
    // The name of an entry: the text before its first space (the whole entry without one).
    static QByteArray NameOf(const QByteArray& entry);
    // The access text of an entry: everything after its first space; none without a space.
    static std::optional<QByteArray> AccessOf(const QByteArray& entry);
    // The level an access text gives: a number rounded half to even, within 16 bits.
    static std::optional<int> LevelOfAccess(const QByteArray& access);

    // A user's present level: the first entry's access, when it has one that is a level.
    std::optional<int> LevelOf(const QByteArray& name) const;

    // The position of the first entry of the name, compared without regard to ASCII letter case.
    std::optional<qsizetype> IndexOf(const QByteArray& name) const;
    // How many entries the name has.
    int CountOf(const QByteArray& name) const;

private:
    struct Where {
        qsizetype first;
        int count;
    };
    void Build() const;

    mutable quint64 m_built = 0;
    mutable QHash<NameKey, Where> m_names;
};

// Entries that catch a text when they occur anywhere in it: tag bans (letter case matters) and
// banned phrases (letter case does not).
class SubstringList : public ModerationList {
public:
    explicit SubstringList(bool foldCase) : m_foldCase(foldCase) {}

    bool FoundIn(const QByteArray& text) const { return Find(text) != nullptr; }
    // An entry that occurs in the text, or nullptr.
    const QByteArray* Find(const QByteArray& text) const;

private:
    bool m_foldCase;
    mutable quint64 m_built = 0;
    mutable SubstringMatcher m_matcher;
};
