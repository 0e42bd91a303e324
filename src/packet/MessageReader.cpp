/*
 * Load copies a message into data, and each Read takes one field off its front. It checks
 * HasBytes, decodes the field through the matching Peek, then removes it with the matching Skip,
 * and every removal goes through Advance. A short field returns 0 or empty and leaves data
 * untouched, so later reads still see those bytes.
 */
#include "packet/MessageReader.h"

#include "packet/Conversions.h"

void MessageReader::Load(const QByteArray& message) { data = message; }
void MessageReader::Clear() { data.clear(); }

qint32 MessageReader::ReadDWORD() {
    if (!HasBytes(4))
        return 0;
    const qint32 value = PeekDWORD();
    SkipDWORD();
    return value;
}

qint16 MessageReader::ReadWORD() {
    if (!HasBytes(2))
        return 0;
    // The unsigned WORD is reinterpreted as signed, so bytes FF FF read as -1.
    const qint16 value = PeekWORD();
    SkipWORD();
    return value;
}

quint8 MessageReader::ReadBYTE() {
    if (!HasBytes(1))
        return 0;
    const quint8 value = PeekBYTE();
    SkipBYTE();
    return value;
}

QByteArray MessageReader::ReadFILETIME() {
    if (!HasBytes(8))
        return {};
    QByteArray value = PeekFILETIME();
    SkipFILETIME();
    return value;
}

QByteArray MessageReader::ReadNTString() {
    if (!HasBytes(1))
        return {};
    const qsizetype zero = data.indexOf('\0');
    if (zero < 0) {
        QByteArray rest = data;
        data.clear();
        return rest;
    }
    QByteArray value = data.left(zero);
    Advance(qint32(zero + 1));
    return value;
}

QByteArray MessageReader::ReadBytes(qint32 count) {
    // The 0x7FFF cap keeps count within the qint16 that HasBytes takes; otherwise 40000 would
    // narrow to a negative number and pass the check.
    if (count <= 0 || count > 0x7FFF || !HasBytes(qint16(count)))
        return {};
    QByteArray value = data.left(count);
    Advance(count);
    return value;
}

void MessageReader::SkipBYTE() { Advance(1); }
void MessageReader::SkipWORD() { Advance(2); }
void MessageReader::SkipDWORD() { Advance(4); }
void MessageReader::SkipFILETIME() { Advance(8); }

void MessageReader::SkipNTString() {
    const qsizetype zero = data.indexOf('\0');
    if (zero >= 0)
        Advance(qint32(zero + 1));
}

void MessageReader::Advance(qint32 count) {
    if (count <= 0)
        return;
    // A count at or past the size empties data, so a Skip on short data, which checks nothing
    // itself, clears it: SkipDWORD on 2 bytes removes both.
    if (count < data.size())
        data.remove(0, count);
    else
        data.clear();
}

quint8 MessageReader::PeekBYTE() const { return data.isEmpty() ? 0 : quint8(data.at(0)); }

qint16 MessageReader::PeekWORD() const { return qint16(StringToWORD(data)); }

qint32 MessageReader::PeekDWORD() const { return StringToDWORD(data); }

QByteArray MessageReader::PeekFILETIME() const { return data.left(8); }

QByteArray MessageReader::PeekNTString() const { return CutAtNull(data); }

bool MessageReader::HasBytes(qint16 count) const { return data.size() >= count; }

void MessageReader::DropIfShort(qint16 count) {
    if (!HasBytes(count))
        data.clear();
}
