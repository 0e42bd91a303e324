#pragma once

#include "bot/lists/NameKey.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QVarLengthArray>

#include <utility>
#include <vector>

// The users of a bot's channel, in order of arrival, with their pings. Rows are never updated.
// Every lookup goes through an index of names, so a join or a leave costs the same whatever the
// size of the channel; a server cannot make it list more than MaxRows users. A view learns of
// changes through Changed and redraws when it is ready to, not at every join and leave.
class Roster : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxRows = 10000;

    explicit Roster(QObject* parent = nullptr);

    // Entering a channel.
    void Clear();
    // A user already in the channel: added unless a row has exactly that name.
    void ShowUser(const QByteArray& name, qint32 ping);
    // A user let in at join: always added.
    void Add(const QByteArray& name, qint32 ping);
    // Removes the first row with that name in any letter case.
    void Leave(const QByteArray& name);

    QList<QByteArray> Names() const;

    int rowCount() const { return int(m_rows.size()); }
    // Rows are numbered from 0 here; the number must be below rowCount().
    const QByteArray& NameAt(int row) const { return m_rows[size_t(row)].name; }
    qint32 PingAt(int row) const { return m_rows[size_t(row)].ping; }
    // A number that stays with the row while rows before it come and go.
    quint64 IdAt(int row) const { return m_rows[size_t(row)].seq; }

    // The first row that may differ since the last call, -1 when none may; the next change is
    // told by Changed again.
    int TakeChange() { return std::exchange(m_changedFrom, -1); }
    bool HasChange() const { return m_changedFrom >= 0; }

signals:
    // Rows from this one on may differ from before (rows added at the end, removed, or all gone).
    // Told once until the change is taken, so a flood of joins and leaves is a signal a frame for
    // a view on show and a single one for a hidden view.
    void Changed(int fromRow);
    // A user was left out because the roster is full; said once until the roster is cleared.
    void Full();

private:
    struct Row {
        quint64 seq; // arrival number: rows are in increasing seq order
        QByteArray name;
        qint32 ping;
    };

    int RowOf(quint64 seq) const;
    void NoteChange(int fromRow);

    std::vector<Row> m_rows;
    // Arrivals by case-folded name, oldest first; nearly always a single one.
    QHash<NameKey, QVarLengthArray<quint64, 1>> m_byFoldedName;
    QHash<NameKey, int> m_byName; // rows by exact name
    quint64 m_nextSeq = 0;
    int m_changedFrom = -1; // the first row that may differ since the change was last taken
    bool m_fullReported = false;
};
