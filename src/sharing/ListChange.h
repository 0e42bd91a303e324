#pragma once

#include "profiles/ListFile.h"

#include <QByteArray>
#include <QList>

// One change of a shared list: an entry added at the end, or the first entry equal to it removed.
// Every change has a key of its own, so that one sent twice (say, again after a lost answer) is
// applied once.
struct ListChange {
    QByteArray key;
    QByteArray list; // a shared list's file name without ".txt": "Database", "Banned", ...
    bool add = true;
    QByteArray entry;
    QByteArray origin; // the process that made it

    bool operator==(const ListChange&) const = default;
};

// The lists a set shares, by the name a change carries: every list file but "Binded.txt".
const QList<QByteArray>& SharedListNames();
// The shared list a file name is, or empty.
QByteArray SharedListOf(const char* fileName);
QByteArray SharedListFileName(const QByteArray& list);

// The changes that make before into after, as removals and then additions, each with a new key.
// Entries are compared whole: the same entry twice is two entries.
QList<ListChange> ListDifference(const QByteArray& list, const TextList& before, const TextList& after,
                                 const QByteArray& origin);
// Applies a change to lines; false when a removal found nothing to remove.
bool ApplyChange(TextList& lines, const ListChange& change);

// The journal of changes not yet in the database, as its file holds them (JSON), and back. A
// broken file gives nothing and *ok false.
QByteArray JournalText(const QList<ListChange>& changes);
QList<ListChange> ParseJournal(const QByteArray& text, bool* ok);
