#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>

// The outgoing buffer of one client: fields are appended in wire order, then one send frames them,
// hands the frame to its writer and empties the buffer, whether or not anything went out.
class PacketBuilder {
public:
    // A writer decides itself whether its connection can take the bytes (and drops them if not).
    using Writer = std::function<void(const QByteArray&)>;

    // Frames longer than their 16-bit length field can say are dropped, never sent with a wrong length.
    static constexpr qsizetype MaxFrameSize = 0xFFFF;

    PacketBuilder() = default;
    PacketBuilder(Writer chat, Writer realm, Writer raw);

    void InsertDWORD(qint32 value);
    void InsertWORD(qint32 value);
    void InsertBYTE(quint8 value);
    void InsertNTString(const QByteArray& text);
    void InsertNonNTString(const QByteArray& bytes);
    void ClearBuffer();

    // FF, id, WORD total length, fields. False when the frame was too long and dropped.
    bool SendPacket(quint8 id);
    // WORD total length, id, fields. False when the frame was too long and dropped.
    bool SendRealmPacket(quint8 id);
    // The fields as they are, on the chat connection.
    void SendRawBuffer();

    const QByteArray& Buffer() const { return m_buffer; }

    static QByteArray ChatFrame(quint8 id, const QByteArray& body);
    static QByteArray RealmFrame(quint8 id, const QByteArray& body);

private:
    QByteArray m_buffer;
    Writer m_chat;
    Writer m_realm;
    Writer m_raw;
};
