/*
 * Keeps the channel's users as rows in increasing arrival number, with two hashes beside them:
 * case-folded names to their arrival numbers, oldest first, and exact names to how many rows carry
 * them. Add keeps all three in step; Leave finds the oldest row for a folded name by a binary
 * search on the arrival numbers.
 */
#include "bot/Roster.h"

#include "bot/TextCodec.h"

#include <algorithm>

Roster::Roster(QObject* parent) : QAbstractTableModel(parent) {}

void Roster::Clear() {
    // Reset even when there are no rows to clear, so Full can be emitted again in the new channel.
    m_fullReported = false;
    if (m_rows.empty())
        return;
    beginResetModel();
    m_rows.clear();
    m_byFoldedName.clear();
    m_byName.clear();
    endResetModel();
}

void Roster::ShowUser(const QByteArray& name, qint32 ping) {
    if (m_byName.contains(name))
        return;
    Add(name, ping);
}

void Roster::Add(const QByteArray& name, qint32 ping) {
    if (m_rows.size() >= size_t(MaxRows)) {
        if (!m_fullReported) {
            m_fullReported = true;
            emit Full();
        }
        return;
    }
    // New rows go at the end with the next arrival number, which keeps the rows sorted for RowOf.
    const int row = int(m_rows.size());
    beginInsertRows({}, row, row);
    const quint64 seq = m_nextSeq++;
    m_rows.push_back({seq, name, ping});
    m_byFoldedName[name.toLower()].append(seq);
    ++m_byName[name];
    endInsertRows();
}

int Roster::RowOf(quint64 seq) const {
    // A binary search over the sorted arrival numbers; Leave passes only numbers taken from the
    // folded index, which belong to rows still present.
    const auto at = std::lower_bound(m_rows.begin(), m_rows.end(), seq,
                                     [](const Row& row, quint64 s) { return row.seq < s; });
    return int(at - m_rows.begin());
}

void Roster::Leave(const QByteArray& name) {
    const auto folded = m_byFoldedName.find(name.toLower());
    if (folded == m_byFoldedName.end())
        return;
    const int row = RowOf(folded->front());
    if (folded->size() == 1)
        m_byFoldedName.erase(folded);
    else
        folded->remove(0);
    // The exact name is taken from the row being removed, not from the argument, since the two may
    // differ in letter case.
    const auto exact = m_byName.find(m_rows[size_t(row)].name);
    if (--*exact == 0)
        m_byName.erase(exact);
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
}

QList<QByteArray> Roster::Names() const {
    QList<QByteArray> names;
    names.reserve(qsizetype(m_rows.size()));
    for (const Row& row : m_rows)
        names.append(row.name);
    return names;
}

int Roster::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int Roster::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant Roster::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || size_t(index.row()) >= m_rows.size())
        return {};
    const Row& row = m_rows[size_t(index.row())];
    return index.column() == 0 ? QVariant(DecodeBytes(row.name)) : QVariant(QString::number(row.ping));
}

QVariant Roster::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    return section == 0 ? QStringLiteral("Username") : QStringLiteral("Ping");
}
