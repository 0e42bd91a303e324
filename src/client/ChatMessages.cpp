/*
 * Parses the chat service's messages into plain values for the BNCS handlers. Offsets count from
 * the start of the framed message, so HeaderSize is added to skip the four-byte header. Fixed
 * fields are read through DwordAt, StringAt and BytesAt, which give zero, an empty value or a
 * partial value instead of reading past the end. Messages with many fields go through a
 * MessageReader over a copy of the message, while ReadChatEvent returns views into the caller's
 * bytes.
 */
#include "client/ChatMessages.h"

#include "packet/Conversions.h"
#include "packet/MessageReader.h"

#include <cstring>

namespace {

constexpr qsizetype HeaderSize = 4;

qint32 DwordAt(QByteArrayView message, qsizetype at) {
    // Read little-endian. A DWORD that does not fit wholly reads as 0, for example at offset 4 in
    // a 6-byte message.
    return message.size() >= at + 4 ? qint32(ReadLE32(message.data() + at)) : 0;
}

// The zero-terminated string at *at (the rest of the message without a zero); *at moves past it.
QByteArrayView StringViewAt(QByteArrayView message, qsizetype* at) {
    if (*at >= message.size()) {
        *at = message.size();
        return {};
    }
    const QByteArrayView rest = message.sliced(*at);
    // A string without a zero runs to the end and moves *at one past the size; the check above
    // then makes every later string empty.
    const auto* zero = static_cast<const char*>(std::memchr(rest.data(), 0, size_t(rest.size())));
    const QByteArrayView string = zero ? rest.first(zero - rest.data()) : rest;
    *at += string.size() + 1;
    return string;
}

QByteArray StringAt(QByteArrayView message, qsizetype* at) { return StringViewAt(message, at).toByteArray(); }

// Up to count bytes from at.
QByteArray BytesAt(QByteArrayView message, qsizetype at, qsizetype count) {
    if (at >= message.size())
        return {};
    // Clamped to the bytes left: asking for 32 at offset 36 in a 50-byte message gives 14.
    return message.sliced(at, qMin(count, message.size() - at)).toByteArray();
}

// A reader over the body, for messages of many fields.
MessageReader BodyReader(QByteArrayView message) {
    MessageReader reader;
    // The reader owns a copy of the message, so it stays valid after the caller's bytes are gone.
    reader.Load(message.toByteArray());
    reader.Advance(HeaderSize);
    return reader;
}

} // namespace

qint32 ReadFirstDword(QByteArrayView message) { return DwordAt(message, HeaderSize); }

qint32 ReadServerToken(QByteArrayView message) { return DwordAt(message, HeaderSize + 4); }

AccountLogonReply ReadAccountLogonReply(QByteArrayView message) {
    return {DwordAt(message, HeaderSize), BytesAt(message, HeaderSize + 4, 32), BytesAt(message, HeaderSize + 36, 32)};
}

QByteArray ReadLogonReason(QByteArrayView message) {
    qsizetype at = HeaderSize + 4;
    return StringAt(message, &at);
}

qint32 ReadPasswordChangeResult(QByteArrayView message) {
    // The result is the first byte of the body, not a DWORD; a message of only its header gives
    // -1.
    return message.size() <= HeaderSize ? -1 : quint8(message.at(HeaderSize));
}

std::optional<ProfileValues> ReadProfile(QByteArrayView message) {
    // The values follow the request's count and cookie and the key count (12 bytes).
    const qsizetype first = HeaderSize + 12;
    if (message.size() <= first)
        return std::nullopt;
    // Splitting at every zero gives the values in key order. Index 1 is skipped, and an index
    // beyond the list reads as empty.
    const QList<QByteArray> values = message.sliced(first).toByteArray().split('\0');
    auto value = [&values](int i) { return i < values.size() ? values.at(i) : QByteArray(); };
    return ProfileValues{value(0), value(2), value(3)};
}

FriendsList ReadFriendsList(QByteArrayView message) {
    MessageReader reader = BodyReader(message);
    FriendsList list;
    list.count = reader.ReadBYTE();
    // Loops count times whatever the message holds, so the list always has count entries.
    for (int i = 0; i < list.count; ++i) {
        FriendEntry entry;
        entry.account = reader.ReadNTString();
        reader.ReadBYTE();
        entry.status = reader.ReadBYTE();
        reader.DropIfShort(4);
        entry.product = reader.ReadDWORD();
        entry.location = reader.ReadNTString();
        list.entries.append(entry);
    }
    return list;
}

std::optional<quint8> ReadClanInviteResult(QByteArrayView message) {
    // The cookie, then the result.
    if (message.size() < HeaderSize + 5)
        return std::nullopt;
    return quint8(message.at(HeaderSize + 4));
}

ClanInvitation ReadClanInvitation(QByteArrayView message) {
    MessageReader reader = BodyReader(message);
    ClanInvitation invitation;
    reader.DropIfShort(4);
    invitation.cookie = reader.ReadDWORD();
    reader.DropIfShort(4);
    invitation.clanTag = reader.ReadDWORD();
    invitation.clanName = reader.ReadNTString();
    invitation.inviter = reader.ReadNTString();
    return invitation;
}

QByteArray ReadFirstRealmName(QByteArrayView message) {
    // The first realm's title starts 12 bytes into the body and ends at its zero byte.
    qsizetype at = HeaderSize + 12;
    return StringAt(message, &at);
}

QByteArray ReadUniqueName(QByteArrayView message) {
    qsizetype at = HeaderSize;
    return StringAt(message, &at);
}

RealmLogonReply ReadRealmLogonReply(QByteArrayView message) {
    RealmLogonReply reply;
    // A reply of at most 12 bytes (the header and two DWORDs) is the short form; its status is the
    // second body DWORD, at offset 8.
    if (message.size() <= 12) {
        reply.status = quint32(DwordAt(message, 8));
        return reply;
    }
    reply.full = true;
    MessageReader reader = BodyReader(message);
    reply.block16 = reader.ReadBytes(16);
    reply.address = reader.ReadBytes(4);
    // The port is in network byte order, in the first two bytes of its DWORD.
    const QByteArray portField = reader.ReadBytes(4);
    // The port is read big-endian: the bytes 0x17 0xE0 give 6112.
    reply.port = portField.size() == 4 ? quint16(quint8(portField[0]) << 8 | quint8(portField[1])) : 0;
    reply.block48 = reader.ReadBytes(48);
    reply.uniqueName = reader.ReadNTString();
    return reply;
}

ChatEvent ReadChatEvent(QByteArrayView message) {
    ChatEvent event;
    event.id = DwordAt(message, HeaderSize);
    event.flags = DwordAt(message, HeaderSize + 4);
    event.ping = DwordAt(message, HeaderSize + 8);
    // The strings start at 28: the header, id, flags and ping take 16 bytes, and three more DWORDs
    // lie between them and the name.
    qsizetype at = 28;
    event.username = StringViewAt(message, &at);
    event.text = StringViewAt(message, &at);
    return event;
}
