/*
 * Helpers for shared lists: they map list names to their file names, turn two versions of a list
 * into single-entry changes, apply one change, and keep pending changes as a JSON journal. Entries
 * are compared as raw bytes, and the journal stores them in base64. The journal leaves origin out,
 * so changes read back from it carry an empty origin.
 */
#include "sharing/ListChange.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

const QList<QByteArray>& SharedListNames() {
    static const QList<QByteArray> names = {"Database", "Locked",   "TagBan",  "Banned",
                                            "Phraseban", "Safelist", "TempBans"};
    return names;
}

// "Banned.txt" gives "Banned"; "Binded.txt", or "Banned" without ".txt", gives empty.
QByteArray SharedListOf(const char* fileName) {
    QByteArray name(fileName);
    if (!name.endsWith(".txt"))
        return {};
    name.chop(4);
    return SharedListNames().contains(name) ? name : QByteArray();
}

QByteArray SharedListFileName(const QByteArray& list) { return list + ".txt"; }

QList<ListChange> ListDifference(const QByteArray& list, const TextList& before, const TextList& after,
                                 const QByteArray& origin) {
    // A multiset difference. For before [a,a,b] and after [a,c], the first loop leaves a:1 and b:1
    // and marks c as added. The second loop then removes one a and the b in before's order, giving
    // remove a, remove b, add c.
    QHash<QByteArray, int> left;
    for (const QByteArray& entry : before)
        ++left[entry];
    TextList added;
    for (const QByteArray& entry : after) {
        auto found = left.find(entry);
        if (found != left.end() && found.value() > 0)
            --found.value();
        else
            added.append(entry);
    }
    QList<ListChange> changes;
    const auto make = [&](const QByteArray& entry, bool add) {
        changes.append({QUuid::createUuid().toByteArray(QUuid::WithoutBraces), list, add, entry, origin});
    };
    for (const QByteArray& entry : before) {
        auto found = left.find(entry);
        if (found != left.end() && found.value() > 0) {
            --found.value();
            make(entry, false);
        }
    }
    for (const QByteArray& entry : added)
        make(entry, true);
    return changes;
}

bool ApplyChange(TextList& lines, const ListChange& change) {
    if (change.add) {
        lines.append(change.entry);
        return true;
    }
    // indexOf picks the first equal line, so removing one copy of a duplicate leaves the other.
    const qsizetype at = lines.indexOf(change.entry);
    if (at < 0)
        return false;
    lines.removeAt(at);
    return true;
}

QByteArray JournalText(const QList<ListChange>& changes) {
    QJsonArray array;
    for (const ListChange& change : changes)
        array.append(QJsonObject{{QStringLiteral("key"), QString::fromLatin1(change.key)},
                                 {QStringLiteral("list"), QString::fromLatin1(change.list)},
                                 {QStringLiteral("add"), change.add},
                                 {QStringLiteral("entry"), QString::fromLatin1(change.entry.toBase64())}});
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

QList<ListChange> ParseJournal(const QByteArray& text, bool* ok) {
    *ok = false;
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (!document.isArray())
        return {};
    QList<ListChange> changes;
    for (const QJsonValue& value : document.array()) {
        const QJsonObject object = value.toObject();
        ListChange change;
        change.key = object.value(QStringLiteral("key")).toString().toLatin1();
        change.list = object.value(QStringLiteral("list")).toString().toLatin1();
        change.add = object.value(QStringLiteral("add")).toBool();
        change.entry = QByteArray::fromBase64(object.value(QStringLiteral("entry")).toString().toLatin1());
        // One element without a key, or one naming an unknown list, rejects the whole journal; an
        // element that is not an object has no key and does the same.
        if (change.key.isEmpty() || !SharedListNames().contains(change.list))
            return {};
        changes.append(change);
    }
    *ok = true;
    return changes;
}
