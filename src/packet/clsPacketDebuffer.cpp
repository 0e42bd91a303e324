/*
 * DebuffPacket copies one received message into Debuffer, and each Debuff call then takes one
 * field off its front in wire order. It checks HasBytes, reads the value through its Get peek and
 * removes it with the matching Remove, all of which go through Advance. A field with too few bytes
 * left returns 0 or empty and consumes nothing.
 */
#include "packet/clsPacketDebuffer.h"

#include "packet/Conversions.h"

void clsPacketDebuffer::DebuffPacket(const QByteArray& PacketData) { Debuffer = PacketData; }
void clsPacketDebuffer::Clear() { Debuffer.clear(); }

qint32 clsPacketDebuffer::DebuffDWORD() {
    if (!HasBytes(4))
        return 0;
    const qint32 value = GetDWORD();
    RemoveDWORD();
    return value;
}

qint16 clsPacketDebuffer::DebuffWORD() {
    if (!HasBytes(2))
        return 0;
    const qint16 value = GetWORD();
    RemoveWORD();
    return value;
}

quint8 clsPacketDebuffer::DebuffBYTE() {
    if (!HasBytes(1))
        return 0;
    const quint8 value = GetBYTE();
    RemoveBYTE();
    return value;
}

QByteArray clsPacketDebuffer::DebuffFILETIME() {
    if (!HasBytes(8))
        return {};
    QByteArray value = GetFILETIME();
    RemoveFILETIME();
    return value;
}

QByteArray clsPacketDebuffer::DebuffNTString() {
    if (!HasBytes(1))
        return {};
    const qsizetype zero = Debuffer.indexOf('\0');
    if (zero < 0) {
        QByteArray rest = Debuffer;
        Debuffer.clear();
        return rest;
    }
    QByteArray value = Debuffer.left(zero);
    Advance(qint32(zero + 1));
    return value;
}

QByteArray clsPacketDebuffer::DebuffRaw(qint32 nBytes) {
    // Capping nBytes at 0x7FFF keeps it exact in the qint16 that HasBytes takes; a larger count
    // would narrow, could wrap negative and would then pass the check.
    if (nBytes <= 0 || nBytes > 0x7FFF || !HasBytes(qint16(nBytes)))
        return {};
    QByteArray value = Debuffer.left(nBytes);
    Advance(nBytes);
    return value;
}

void clsPacketDebuffer::RemoveBYTE() { Advance(1); }
void clsPacketDebuffer::RemoveWORD() { Advance(2); }
void clsPacketDebuffer::RemoveDWORD() { Advance(4); }
void clsPacketDebuffer::RemoveFILETIME() { Advance(8); }

void clsPacketDebuffer::RemoveNTString() {
    const qsizetype zero = Debuffer.indexOf('\0');
    if (zero >= 0)
        Advance(qint32(zero + 1));
}

void clsPacketDebuffer::Advance(qint32 nBytes) {
    if (nBytes <= 0)
        return;
    // Removal past the end clears Debuffer, so the Remove calls, which do no check of their own,
    // never fail: RemoveFILETIME on 5 bytes leaves it empty.
    if (nBytes < Debuffer.size())
        Debuffer.remove(0, nBytes);
    else
        Debuffer.clear();
}

quint8 clsPacketDebuffer::GetBYTE() const { return Debuffer.isEmpty() ? 0 : quint8(Debuffer.at(0)); }

qint16 clsPacketDebuffer::GetWORD() const { return qint16(StringToWORD(Debuffer)); }

qint32 clsPacketDebuffer::GetDWORD() const { return StringToDWORD(Debuffer); }

QByteArray clsPacketDebuffer::GetFILETIME() const { return Debuffer.left(8); }

QByteArray clsPacketDebuffer::GetNTString() const { return CutAtNull(Debuffer); }

bool clsPacketDebuffer::HasBytes(qint16 X) const { return Debuffer.size() >= X; }

void clsPacketDebuffer::DropIfShort(qint16 X) {
    // Once cleared, HasBytes fails for any positive count, so every later Debuff read returns 0 or
    // empty.
    if (!HasBytes(X))
        Debuffer.clear();
}
