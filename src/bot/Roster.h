#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QVarLengthArray>

#include <vector>

// The users of a bot's channel, in order of arrival, with their pings. Rows are never updated.
// Every lookup goes through an index of names, so a join or a leave costs the same whatever the
// size of the channel; a server cannot make it list more than MaxRows users.
class Roster : public QAbstractTableModel {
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

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // A user was left out because the roster is full; said once until the roster is cleared.
    void Full();

private:
    struct Row {
        quint64 seq; // arrival number: rows are in increasing seq order
        QByteArray name;
        qint32 ping;
    };

    int RowOf(quint64 seq) const;

    std::vector<Row> m_rows;
    // Arrivals by case-folded name, oldest first; nearly always a single one.
    QHash<QByteArray, QVarLengthArray<quint64, 1>> m_byFoldedName;
    QHash<QByteArray, int> m_byName;                       // rows by exact name
    quint64 m_nextSeq = 0;
    bool m_fullReported = false;
};
