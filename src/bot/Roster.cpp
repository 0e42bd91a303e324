#include "bot/Roster.h"

#include "bot/TextCodec.h"

Roster::Roster(QObject* parent) : QAbstractTableModel(parent) {}

void Roster::Clear() {
    if (m_rows.isEmpty())
        return;
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void Roster::ShowUser(const QByteArray& name, qint32 ping) {
    for (const Row& row : m_rows)
        if (row.name == name)
            return;
    Add(name, ping);
}

void Roster::Add(const QByteArray& name, qint32 ping) {
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size()));
    m_rows.append({name, ping});
    endInsertRows();
}

void Roster::Leave(const QByteArray& name) {
    const QByteArray folded = name.toLower();
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].name.toLower() == folded) {
            beginRemoveRows({}, i, i);
            m_rows.removeAt(i);
            endRemoveRows();
            return;
        }
    }
}

QList<QByteArray> Roster::Names() const {
    QList<QByteArray> names;
    names.reserve(m_rows.size());
    for (const Row& row : m_rows)
        names.append(row.name);
    return names;
}

int Roster::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int Roster::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant Roster::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& row = m_rows[index.row()];
    return index.column() == 0 ? QVariant(DecodeBytes(row.name)) : QVariant(QString::number(row.ping));
}

QVariant Roster::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    return section == 0 ? QStringLiteral("Username") : QStringLiteral("Ping");
}
