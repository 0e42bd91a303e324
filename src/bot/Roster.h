#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QList>

// The users of a bot's channel, in order of arrival, with their pings. Rows are never updated.
class Roster : public QAbstractTableModel {
    Q_OBJECT
public:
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

private:
    struct Row {
        QByteArray name;
        qint32 ping;
    };
    QList<Row> m_rows;
};
