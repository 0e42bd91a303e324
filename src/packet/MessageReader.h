#pragma once

#include <QByteArray>
#include <QtGlobal>

// Takes one received message apart field by field. Every read removes what it returns from the front
// of data; a field that is not all there reads as 0 or empty and consumes nothing.
// Each handler owns its reader, so no handler ever sees another's message.
class MessageReader {
public:
    QByteArray data;

    void Load(const QByteArray& message);
    void Clear();

    qint32 ReadDWORD();
    qint16 ReadWORD();
    quint8 ReadBYTE();
    QByteArray ReadFILETIME();
    // Without a zero byte, the whole remainder is the string.
    QByteArray ReadNTString();
    // Counts outside 1..32767 read nothing.
    QByteArray ReadBytes(qint32 count);

    void SkipBYTE();
    void SkipWORD();
    void SkipDWORD();
    void SkipFILETIME();
    // Without a zero byte, nothing is removed.
    void SkipNTString();
    void Advance(qint32 count);

    // Peeks: nothing is removed; too little data reads as 0.
    quint8 PeekBYTE() const;
    qint16 PeekWORD() const;
    qint32 PeekDWORD() const;
    QByteArray PeekFILETIME() const;
    QByteArray PeekNTString() const;

    bool HasBytes(qint16 count) const;

    // For a message that may end inside a field: when fewer than count bytes remain, drops them, so that
    // this field and every later one read as 0 or empty instead of from the cut bytes.
    void DropIfShort(qint16 count);
};
