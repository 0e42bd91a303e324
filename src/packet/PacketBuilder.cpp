/*
 * Insert calls append fields to m_buffer in wire order. SendPacket or SendRealmPacket then wraps
 * them with a chat or realm header and hands the frame to that writer, while SendRawBuffer hands
 * the fields over bare. Each send empties the buffer even when the frame is dropped or no writer
 * is set, so no field carries into the next message.
 */
#include "packet/PacketBuilder.h"

#include <utility>

#include "packet/Conversions.h"

PacketBuilder::PacketBuilder(Writer chat, Writer realm, Writer raw)
    : m_chat(std::move(chat)), m_realm(std::move(realm)), m_raw(std::move(raw)) {}

void PacketBuilder::InsertDWORD(qint32 value) { m_buffer += MakeDWORD(value); }
// Only the low 16 bits go out, so 70000 is sent as 4464.
void PacketBuilder::InsertWORD(qint32 value) { m_buffer += MakeWORD(value); }
void PacketBuilder::InsertBYTE(quint8 value) { m_buffer += char(value); }

void PacketBuilder::InsertNTString(const QByteArray& text) {
    m_buffer += text;
    m_buffer += '\0';
}

void PacketBuilder::InsertNonNTString(const QByteArray& bytes) { m_buffer += bytes; }
void PacketBuilder::ClearBuffer() { m_buffer.clear(); }

QByteArray PacketBuilder::ChatFrame(quint8 id, const QByteArray& body) {
    if (body.size() + 4 > MaxFrameSize)
        return {};
    QByteArray frame;
    frame.reserve(body.size() + 4);
    frame += char(0xFF);
    frame += char(id);
    // The length counts the 4 header bytes: a 10-byte body gives 14.
    frame += MakeWORD(qint32(body.size() + 4));
    frame += body;
    return frame;
}

QByteArray PacketBuilder::RealmFrame(quint8 id, const QByteArray& body) {
    if (body.size() + 3 > MaxFrameSize)
        return {};
    QByteArray frame;
    frame.reserve(body.size() + 3);
    frame += MakeWORD(qint32(body.size() + 3));
    frame += char(id);
    frame += body;
    return frame;
}

bool PacketBuilder::SendPacket(quint8 id) {
    const QByteArray frame = ChatFrame(id, m_buffer);
    m_buffer.clear();
    if (frame.isEmpty())
        return false;
    // Without a writer the frame is discarded but true is still returned, so true only means the
    // frame fit.
    if (m_chat)
        m_chat(frame);
    return true;
}

bool PacketBuilder::SendRealmPacket(quint8 id) {
    const QByteArray frame = RealmFrame(id, m_buffer);
    m_buffer.clear();
    if (frame.isEmpty())
        return false;
    if (m_realm)
        m_realm(frame);
    return true;
}

void PacketBuilder::SendRawBuffer() {
    // Emptied first: a writer may start building the next message before it returns.
    const QByteArray bytes = std::exchange(m_buffer, {});
    if (m_raw)
        m_raw(bytes);
}
