#pragma once

#include <QByteArray>
#include <QtGlobal>

// Takes one received message apart field by field. Every read removes what it returns from the front
// of Debuffer; a field that is not all there reads as 0 or empty and consumes nothing.
// Each handler owns its reader, so no handler ever sees another's message.
class clsPacketDebuffer {
public:
    QByteArray Debuffer;

    void DebuffPacket(const QByteArray& PacketData);
    void Clear();

    qint32 DebuffDWORD();
    qint16 DebuffWORD();
    quint8 DebuffBYTE();
    QByteArray DebuffFILETIME();
    // Without a zero byte, the whole remainder is the string.
    QByteArray DebuffNTString();
    // Counts outside 1..32767 read nothing.
    QByteArray DebuffRaw(qint32 nBytes);

    void RemoveBYTE();
    void RemoveWORD();
    void RemoveDWORD();
    void RemoveFILETIME();
    // Without a zero byte, nothing is removed.
    void RemoveNTString();
    void Advance(qint32 nBytes);

    // Peeks: nothing is removed; too little data reads as 0.
    quint8 GetBYTE() const;
    qint16 GetWORD() const;
    qint32 GetDWORD() const;
    QByteArray GetFILETIME() const;
    QByteArray GetNTString() const;

    bool HasBytes(qint16 X) const;

    // For a message that may end inside a field: when fewer than X bytes remain, drops them, so that
    // this field and every later one read as 0 or empty instead of from the cut bytes.
    void DropIfShort(qint16 X);
};
