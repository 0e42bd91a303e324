/*
 * Keeps a channel's users as rows in arrival order, each tagged with an increasing seq, with two
 * hash indexes. One maps a folded name to the seqs of rows with that name, oldest first. The other
 * counts rows per exact name. A lookup by name goes from the folded index to the oldest seq, then
 * to its row by binary search, which works because erasing rows keeps the seqs sorted. Each change
 * calls NoteChange, which emits Changed once and only widens the pending range until TakeChange
 * clears it.
 */
#include "bot/channel/Roster.h"

#include "bot/lists/FoldedName.h"

#include <algorithm>

namespace {

// The first byte goes in the low byte, and missing bytes stay zero: "ab" packs to 0x6261.
quint32 PackProduct(QByteArrayView bytes) {
    quint32 code = 0;
    for (qsizetype i = 0; i < std::min<qsizetype>(4, bytes.size()); ++i)
        code |= quint32(quint8(bytes[i])) << (8 * i);
    return code;
}

} // namespace

Roster::Roster(QObject* parent) : QObject(parent) {}

void Roster::Clear() {
    // Reset even on an empty roster, so the next fill can report Full again.
    m_fullReported = false;
    if (m_rows.empty())
        return;
    // Given back: a flood's thousands of rows must not stay held once it is over.
    m_rows = {};
    m_byFoldedName = {};
    m_byName = {};
    NoteChange(0);
}

void Roster::ShowUser(const QByteArray& name, qint32 ping, qint32 flags, QByteArrayView product) {
    // Only an exact-case match stops it; "Bob" is still added beside "bob".
    if (m_byName.contains(NameKey{name}))
        return;
    Add(name, ping, flags, product);
}

void Roster::Add(const QByteArray& name, qint32 ping, qint32 flags, QByteArrayView product) {
    if (m_rows.size() >= size_t(MaxRows)) {
        if (!m_fullReported) {
            m_fullReported = true;
            emit Full();
        }
        return;
    }
    const int row = int(m_rows.size());
    // m_nextSeq is never reset, so seqs only grow and new rows always sort last.
    const quint64 seq = m_nextSeq++;
    m_rows.push_back({seq, quint8(flags), name, ping, PackProduct(product)});
    m_byFoldedName[NameKey{name.toLower()}].append(seq);
    ++m_byName[NameKey{name}];
    NoteChange(row);
}

int Roster::RowOf(quint64 seq) const {
    // Seqs are [3, 7, 9] in rows 0–2: seq 7 gives row 1. The seq must be present, or the result is
    // where it would go.
    const auto at = std::lower_bound(m_rows.begin(), m_rows.end(), seq,
                                     [](const Row& row, quint64 s) { return row.seq < s; });
    return int(at - m_rows.begin());
}

int Roster::FirstRowNamed(const QByteArray& name) const {
    const auto folded = m_byFoldedName.constFind(FoldedName(name).Key());
    return folded == m_byFoldedName.cend() ? -1 : RowOf(folded->front());
}

void Roster::UpdateUser(const QByteArray& name, qint32 flags, QByteArrayView product) {
    const int at = FirstRowNamed(name);
    if (at < 0)
        return;
    Row& row = m_rows[size_t(at)];
    // An empty product keeps the row's old code.
    const quint32 code = product.isEmpty() ? row.product : PackProduct(product);
    // Nothing changed, so no Changed is raised.
    if (row.flags == quint8(flags) && row.product == code)
        return;
    row.flags = quint8(flags);
    row.product = code;
    NoteChange(at);
}

bool Roster::Leave(const QByteArray& name) {
    const auto folded = m_byFoldedName.find(FoldedName(name).Key());
    if (folded == m_byFoldedName.end())
        return false;
    // The oldest arrival under the folded name is the one removed, and its seq is dropped from the
    // front.
    const int row = RowOf(folded->front());
    if (folded->size() == 1)
        m_byFoldedName.erase(folded);
    else
        folded->remove(0);
    // Keyed by the row's own spelling, which may differ in case from the name asked for.
    const auto exact = m_byName.find(NameKey{m_rows[size_t(row)].name});
    if (--*exact == 0)
        m_byName.erase(exact);
    m_rows.erase(m_rows.begin() + row);
    // Memory a flood took is given back once the channel is down to a quarter of it.
    if (m_rows.capacity() > 256 && m_rows.size() < m_rows.capacity() / 4) {
        m_rows.shrink_to_fit();
        m_byFoldedName.squeeze();
        m_byName.squeeze();
    }
    // Rows after the erased one move up, so the change starts at its position.
    NoteChange(row);
    return true;
}

void Roster::NoteChange(int fromRow) {
    // A change is already pending: the start row only moves down, and no second signal goes out.
    if (m_changedFrom >= 0) {
        m_changedFrom = std::min(m_changedFrom, fromRow);
        return;
    }
    m_changedFrom = fromRow;
    emit Changed(fromRow);
}

// Reads from the high byte down and skips zero bytes, so a packed code comes out reversed: 0x6261
// gives "ba".
QByteArray Roster::ProductText(quint32 code) {
    QByteArray text;
    for (int shift = 24; shift >= 0; shift -= 8)
        if (const char c = char(code >> shift))
            text += c;
    return text;
}

// Reverses up to four leading bytes: "abcd" gives "dcba", "ab" gives "ba". The view points into
// the caller's code buffer.
QByteArrayView Roster::ProductOf(QByteArrayView statstring, char (&code)[4]) {
    const qsizetype length = std::min<qsizetype>(statstring.size(), 4);
    for (qsizetype i = 0; i < length; ++i)
        code[i] = statstring[length - 1 - i];
    return QByteArrayView(code, length);
}

QByteArray Roster::ProductAt(int row) const { return ProductText(m_rows[size_t(row)].product); }

QList<QByteArray> Roster::Names() const {
    QList<QByteArray> names;
    names.reserve(qsizetype(m_rows.size()));
    for (const Row& row : m_rows)
        names.append(row.name);
    return names;
}

