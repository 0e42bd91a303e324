#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QtGlobal>

#include <optional>

// The chat service's message ids, named for the message (most ids are used both ways: a request
// and its reply).
namespace ChatId {
enum : quint8 {
    EnterChat = 0x0A,
    ChannelList = 0x0B,
    JoinChannel = 0x0C,
    ChatCommand = 0x0E, // a line of text or a command
    ChatEvent = 0x0F,
    UdpAnswer = 0x14,
    KeepAlive = 0x25,
    ReadProfile = 0x26,
    WriteProfile = 0x27,
    PasswordChange = 0x31,
    AccountLogon = 0x3A,
    AccountCreation = 0x3D,
    RealmLogon = 0x3E,
    RealmList = 0x40,
    Announcement = 0x50,
    KeyExchangeLogon = 0x53,
    KeyExchangeProof = 0x54,
    EmailRegistration = 0x59,
    FriendsList = 0x65,
    ClanInvite = 0x77,     // an invitation the bot sends, and its result
    ClanInvitation = 0x79, // an invitation the bot receives, and its answer
};
} // namespace ChatId

// Readers of the chat service's messages. Each takes one whole message as framed (header
// included) and says what it holds, without acting on it; a field that the message is too short
// to hold reads as zero or empty, and "nothing" means the message says nothing to act on.

// The DWORD that opens the body: the cookie of a ping (0x25), the result of a logon (0x3A), of
// an account creation (0x3D), of an account logon (0x53) or of its proof (0x54).
qint32 ReadFirstDword(QByteArrayView message);

// The text after the result of a logon (0x3A): why a closed account was closed.
QByteArray ReadLogonReason(QByteArrayView message);

// The logon challenge (0x50): the server token.
qint32 ReadServerToken(QByteArrayView message);

// The account logon reply (0x53).
struct AccountLogonReply {
    qint32 status = 0;
    QByteArray salt;      // 32 bytes, or what there is of them
    QByteArray serverKey; // likewise
};
AccountLogonReply ReadAccountLogonReply(QByteArrayView message);

// The password change reply (0x31): its result byte, -1 when the message has none.
qint32 ReadPasswordChangeResult(QByteArrayView message);

// A user's profile (0x26): the first, third and fourth value; nothing for a message without values.
struct ProfileValues {
    QByteArray value1;
    QByteArray value2;
    QByteArray value3;
};
std::optional<ProfileValues> ReadProfile(QByteArrayView message);

// The friends list (0x65): the count the server gives and each entry read.
struct FriendEntry {
    QByteArray account;
    quint8 status = 0;
    qint32 product = 0;
    QByteArray location;
};
struct FriendsList {
    quint8 count = 0;
    QList<FriendEntry> entries; // always count entries, the missing ones empty
};
FriendsList ReadFriendsList(QByteArrayView message);

// The answer to a clan invitation sent (0x77): its result byte; nothing when it is missing.
std::optional<quint8> ReadClanInviteResult(QByteArrayView message);

// A clan invitation received (0x79).
struct ClanInvitation {
    qint32 cookie = 0;
    qint32 clanTag = 0;
    QByteArray clanName;
    QByteArray inviter;
};
ClanInvitation ReadClanInvitation(QByteArrayView message);

// The realm list (0x40): the first realm's name, to its zero byte.
QByteArray ReadFirstRealmName(QByteArrayView message);
// The answer to entering chat (0x0A): the name the server gives the account there ("name#2" when
// the account is logged on twice).
QByteArray ReadUniqueName(QByteArrayView message);

// The realm logon reply (0x3E). A short reply holds only a status; a long one the realm's
// address and the blocks that the realm logon sends back.
struct RealmLogonReply {
    bool full = false;
    quint32 status = 0; // of a short reply
    QByteArray block16;
    QByteArray address; // four bytes, or what there is of them
    quint16 port = 0;   // 0 when the reply holds none
    QByteArray block48;
    QByteArray uniqueName;
};
RealmLogonReply ReadRealmLogonReply(QByteArrayView message);

// A chat event (0x0F): a user shown, joining, leaving or talking, a whisper, information, an error.
// Its strings are views into the message, good while the message is: the handler copies only
// what it hands on.
struct ChatEvent {
    qint32 id = 0;
    qint32 flags = 0;
    qint32 ping = 0;
    QByteArrayView username;
    QByteArrayView text;
};
ChatEvent ReadChatEvent(QByteArrayView message);
