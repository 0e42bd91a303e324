#pragma once

#include "bot/lists/NameKey.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QObject>
#include <QVarLengthArray>

#include <utility>
#include <vector>

// The users of a bot's channel, in order of arrival, with their pings, flags and products. Every
// lookup goes through an index of names, so a join, a leave or a flags update costs the same
// whatever the size of the channel; a server cannot make it list more than MaxRows users. A view
// learns of changes through Changed and redraws when it is ready to, not at every join and leave.
//
// A product is given as the client hands it on: the first four bytes of the user's statstring,
// which spell the product's code backwards ("RATS" for "STAR").
class Roster : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxRows = 10000;

    // The user flags that the service sets (the low byte of an event's flags; higher bits are kept
    // by no row). The chat servers of today give the server's administrators 0x01 and the users
    // that an account's rights make operators of the channel 0x08.
    enum Flag : quint8 {
        ServerAdministrator = 0x01,
        ChannelOperator = 0x02,
        Speaker = 0x04,
        AccountOperator = 0x08,
        NoUdp = 0x10,
        Squelched = 0x20,
        Guest = 0x40,
    };
    // Every kind of operator the channel has.
    static constexpr quint8 OperatorFlags = ServerAdministrator | ChannelOperator | AccountOperator;

    explicit Roster(QObject* parent = nullptr);

    // Entering a channel, and leaving it.
    void Clear();
    // A user already in the channel: added unless a row has exactly that name.
    void ShowUser(const QByteArray& name, qint32 ping, qint32 flags = 0, QByteArrayView product = {});
    // A user let in at join: always added.
    void Add(const QByteArray& name, qint32 ping, qint32 flags = 0, QByteArrayView product = {});
    // Removes the first row with that name in any letter case.
    // False when nobody of that name was listed.
    bool Leave(const QByteArray& name);
    // The service says a user's flags changed (a channel operator designated, a squelch): the row
    // that a leave would remove takes them, and the product unless none is given.
    void UpdateUser(const QByteArray& name, qint32 flags, QByteArrayView product = {});

    QList<QByteArray> Names() const;

    int rowCount() const { return int(m_rows.size()); }
    // Rows are numbered from 0 here; the number must be below rowCount().
    const QByteArray& NameAt(int row) const { return m_rows[size_t(row)].name; }
    qint32 PingAt(int row) const { return m_rows[size_t(row)].ping; }
    quint8 FlagsAt(int row) const { return quint8(m_rows[size_t(row)].flags); }
    // The product's code as it is read ("STAR"); empty when the user presented none.
    QByteArray ProductAt(int row) const;
    // The same code as four bytes in one number, for a view that keeps things by product.
    quint32 ProductCodeAt(int row) const { return m_rows[size_t(row)].product; }
    static QByteArray ProductText(quint32 code);
    // The product code that a statstring starts with, the right way round ("RATS" reads "STAR"),
    // written into code: at most four bytes, as many as the statstring has.
    static QByteArrayView ProductOf(QByteArrayView statstring, char (&code)[4]);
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
    // 40 bytes on a 64-bit machine, as many as a row of name and ping alone: the flags share the
    // arrival number's word and the product fills what was padding.
    struct Row {
        quint64 seq : 56; // arrival number: rows are in increasing seq order
        quint64 flags : 8;
        QByteArray name;
        qint32 ping;
        quint32 product; // the statstring's first four bytes, the first in the low byte
    };
    static_assert(sizeof(void*) != 8 || sizeof(Row) == 40);

    int RowOf(quint64 seq) const;
    // The row that a leave of this name would remove; -1 for none.
    int FirstRowNamed(const QByteArray& name) const;
    void NoteChange(int fromRow);

    std::vector<Row> m_rows;
    // Arrivals by case-folded name, oldest first; nearly always a single one.
    QHash<NameKey, QVarLengthArray<quint64, 1>> m_byFoldedName;
    QHash<NameKey, int> m_byName; // rows by exact name
    quint64 m_nextSeq = 0;
    int m_changedFrom = -1; // the first row that may differ since the change was last taken
    bool m_fullReported = false;
};
