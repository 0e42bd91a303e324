#pragma once

#include <QByteArray>
#include <QtGlobal>

// Integers on the chat-service and realm wires are little-endian.

// The 4-byte wire form of a 32-bit value.
QByteArray MakeDWORD(qint32 value);
// The 2-byte wire form of the low 16 bits of a value.
QByteArray MakeWORD(qint32 value);
// The first 4 bytes as a signed 32-bit value; 0 when fewer than 4 bytes are given.
qint32 StringToDWORD(const QByteArray& bytes);
// The first 2 bytes as an unsigned 16-bit value; 0 when fewer than 2 bytes are given.
quint16 StringToWORD(const QByteArray& bytes);
// Everything before the first zero byte, or the whole string when it has none.
QByteArray CutAtNull(const QByteArray& bytes);

// Raw little-endian reads at an offset that the caller has checked to be in range.
inline quint32 ReadLE32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}
inline quint16 ReadLE16(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint16(u[0] | u[1] << 8);
}
