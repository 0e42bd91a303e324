/*
 * Converts 32- and 16-bit integers to little-endian wire bytes and back, and cuts a string at its
 * first zero byte. The readers return 0 on short input instead of reading past the end.
 */
#include "packet/Conversions.h"

QByteArray MakeDWORD(qint32 value) {
    const auto v = quint32(value);
    // The value is split into bytes through its unsigned form, so -2 gives FE FF FF FF.
    const char bytes[4] = {char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24 & 0xFF)};
    return QByteArray(bytes, 4);
}

QByteArray MakeWORD(qint32 value) {
    const auto v = quint32(value);
    const char bytes[2] = {char(v & 0xFF), char(v >> 8 & 0xFF)};
    return QByteArray(bytes, 2);
}

qint32 StringToDWORD(const QByteArray& bytes) {
    return bytes.size() < 4 ? 0 : qint32(ReadLE32(bytes.constData()));
}

quint16 StringToWORD(const QByteArray& bytes) {
    return bytes.size() < 2 ? 0 : ReadLE16(bytes.constData());
}

QByteArray CutAtNull(const QByteArray& bytes) {
    const qsizetype zero = bytes.indexOf('\0');
    return zero < 0 ? bytes : bytes.left(zero);
}
