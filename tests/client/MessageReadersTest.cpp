/*
 * Checks the readers that turn a framed chat or realm message into values. Each case builds a
 * frame with PacketBuilder, using the same helpers as the client, and compares the fields read
 * back. The last test feeds every prefix of a set of messages to every reader, so a reader that
 * runs past the bytes it is given shows up.
 */
#include "client/ChatMessages.h"
#include "client/RealmMessages.h"
#include "packet/Conversions.h"
#include "packet/PacketBuilder.h"

#include <gtest/gtest.h>

namespace {

QByteArray Chat(quint8 id, const QByteArray& body) { return PacketBuilder::ChatFrame(id, body); }
QByteArray Realm(quint8 id, const QByteArray& body) { return PacketBuilder::RealmFrame(id, body); }

TEST(ChatMessageReaders, ReadWholeMessages) {
    // ReadFirstDword returns the first DWORD of the body, here 2.
    EXPECT_EQ(ReadFirstDword(Chat(0x3A, MakeDWORD(2))), 2);
    EXPECT_EQ(ReadLogonReason(Chat(0x3A, MakeDWORD(6) + QByteArray("Closed for abuse\0", 17))), "Closed for abuse");
    // When there is no reason string after the DWORD, the reason is empty.
    EXPECT_EQ(ReadLogonReason(Chat(0x3A, MakeDWORD(6))), "");
    // The server token is the second of the three DWORDs.
    EXPECT_EQ(ReadServerToken(Chat(0x50, MakeDWORD(0) + MakeDWORD(0x1234) + MakeDWORD(0))), 0x1234);

    const AccountLogonReply logon = ReadAccountLogonReply(Chat(0x53, MakeDWORD(0) + QByteArray(32, 's') + QByteArray(32, 'k')));
    EXPECT_EQ(logon.salt, QByteArray(32, 's'));
    EXPECT_EQ(logon.serverKey, QByteArray(32, 'k'));

    EXPECT_EQ(ReadPasswordChangeResult(Chat(0x31, MakeDWORD(1))), 1);

    // The profile reader skips 12 bytes, then reads four strings. value2 is the third string
    // ("loc"), because the second ("age") is skipped.
    const auto profile = ReadProfile(Chat(0x26, QByteArray(12, '\0') + QByteArray("sex\0age\0loc\0descr\0", 18)));
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->value1, "sex");
    EXPECT_EQ(profile->value2, "loc");
    EXPECT_EQ(profile->value3, "descr");

    // A count byte of 2 is followed by two entries. Each entry is a name, two single bytes (the
    // second is read as status), a product DWORD and a location string. "bob" has status 0,
    // product 0 and an empty location.
    const FriendsList friends = ReadFriendsList(Chat(0x65, QByteArray("\x02", 1) + QByteArray("ann\0\x01\x02", 6) +
                                                               MakeDWORD(0x53544152) + QByteArray("Chat\0", 5) +
                                                               QByteArray("bob\0\0\0", 6) + MakeDWORD(0) +
                                                               QByteArray("\0", 1)));
    ASSERT_EQ(friends.entries.size(), 2);
    EXPECT_EQ(friends.entries[0].account, "ann");
    EXPECT_EQ(friends.entries[0].status, 2);
    EXPECT_EQ(friends.entries[0].product, 0x53544152);
    EXPECT_EQ(friends.entries[0].location, "Chat");
    EXPECT_EQ(friends.entries[1].account, "bob");

    // The invite result is the single byte after the 4-byte cookie, here 9.
    EXPECT_EQ(ReadClanInviteResult(Chat(0x77, MakeDWORD(7) + QByteArray("\x09", 1))), quint8(9));
    const ClanInvitation invitation =
        ReadClanInvitation(Chat(0x79, MakeDWORD(5) + MakeDWORD(0x54455354) + QByteArray("Clan Test\0ann\0", 14)));
    EXPECT_EQ(invitation.cookie, 5);
    EXPECT_EQ(invitation.clanTag, 0x54455354);
    EXPECT_EQ(invitation.clanName, "Clan Test");
    EXPECT_EQ(invitation.inviter, "ann");

    // The title is the zero-terminated string it is: not cut to six letters, no bytes beyond it.
    EXPECT_EQ(ReadFirstRealmName(Chat(0x40, QByteArray(12, '\0') + "USEast\0Realm\0")), "USEast");
    EXPECT_EQ(ReadFirstRealmName(Chat(0x40, QByteArray(12, '\0') + QByteArray("Northrend\0Realm\0", 16))), "Northrend");
    EXPECT_EQ(ReadFirstRealmName(Chat(0x40, QByteArray(12, '\0') + QByteArray("Asia\0A realm\0", 14))), "Asia");
    // A title with no closing zero is read to the end of the message.
    EXPECT_EQ(ReadFirstRealmName(Chat(0x40, QByteArray(12, '\0') + "Unended")), "Unended");
    EXPECT_EQ(ReadUniqueName(Chat(0x0A, QByteArray("bot#2\0STAR\0bot\0", 15))), "bot#2");
    // An empty body gives an empty name rather than a failure.
    EXPECT_EQ(ReadUniqueName(Chat(0x0A, {})), "");

    // An 8-byte body is a short reply: full is false, and status is the second DWORD (0x80000002).
    const RealmLogonReply refused = ReadRealmLogonReply(Chat(0x3E, MakeDWORD(1) + MakeDWORD(qint32(0x80000002))));
    EXPECT_FALSE(refused.full);
    EXPECT_EQ(refused.status, 0x80000002u);
    // The full layout is 16 bytes, a 4-byte address, then the port as two high-first bytes (0x17,
    // 0xE0 gives 23 × 256 + 224 = 6112), two more bytes, a 48-byte block and the unique name.
    const RealmLogonReply granted = ReadRealmLogonReply(Chat(
        0x3E, QByteArray(16, 'a') + QByteArray("\x7F\0\0\x01", 4) + QByteArray("\x17\xE0\0\0", 4) + QByteArray(48, 'b') + "me\0"));
    EXPECT_TRUE(granted.full);
    EXPECT_EQ(granted.address, QByteArray("\x7F\0\0\x01", 4));
    EXPECT_EQ(granted.port, 6112);
    EXPECT_EQ(granted.block48, QByteArray(48, 'b'));
    EXPECT_EQ(granted.uniqueName, "me");

    // A chat event is id, flags, ping, 12 skipped bytes, then the username and text strings.
    const QByteArray talkMessage = Chat(0x0F, MakeDWORD(5) + MakeDWORD(0x20) + MakeDWORD(120) + QByteArray(12, '\0') +
                                            QByteArray("ann\0hello\0", 10));
    const ChatEvent talk = ReadChatEvent(talkMessage);
    EXPECT_EQ(talk.id, 5);
    EXPECT_EQ(talk.flags, 0x20);
    EXPECT_EQ(talk.ping, 120);
    EXPECT_EQ(talk.username, "ann");
    EXPECT_EQ(talk.text, "hello");
}

TEST(RealmMessageReaders, ReadWholeMessages) {
    // Startup counts as OK only when the status DWORD is 0.
    EXPECT_TRUE(ReadRealmStartupOk(Realm(0x01, MakeDWORD(0))));
    EXPECT_FALSE(ReadRealmStartupOk(Realm(0x01, MakeDWORD(2))));
    EXPECT_EQ(ReadRealmResult(Realm(0x07, MakeDWORD(70))), 70);
    // The list is a WORD (8), a DWORD, a WORD count (2), then per character a DWORD, a name and a
    // status string. Only the names are returned.
    const QByteArray list = MakeWORD(8) + MakeDWORD(2) + MakeWORD(2) + MakeDWORD(0) + QByteArray("Hero\0st\0", 8) +
                            MakeDWORD(0) + QByteArray("Mage\0st\0", 8);
    EXPECT_EQ(ReadCharacterNames(Realm(0x19, list)), (QList<QByteArray>{"Hero", "Mage"}));
}

// Every message cut at every length, and runs of bytes from nowhere: each reader reads only what
// is there (the sanitizer build checks every access) and counts stay within the bytes.
TEST(MessageReaders, CutAndRandomMessagesReadOnlyWhatIsThere) {
    // The friends count byte (0xFF) and the character count WORD (0xFFFF) promise far more entries
    // than follow. The readers must stop at the bytes that are actually there.
    const QList<QByteArray> whole = {
        Chat(0x0F, MakeDWORD(5) + MakeDWORD(0) + MakeDWORD(1) + QByteArray(12, '\0') + QByteArray("ann\0hi\0", 7)),
        Chat(0x65, QByteArray("\xFF", 1) + QByteArray("ann\0\x01\x02", 6) + MakeDWORD(1) + "Chat\0"),
        Chat(0x79, MakeDWORD(5) + MakeDWORD(1) + QByteArray("Clan\0ann\0", 9)),
        Chat(0x3E, QByteArray(16, 'a') + QByteArray(8, '\x01') + QByteArray(48, 'b') + "me\0"),
        Realm(0x19, MakeWORD(8) + MakeDWORD(2) + MakeWORD(0xFFFF) + MakeDWORD(0) + QByteArray("Hero\0st\0", 8)),
    };
    for (const QByteArray& message : whole) {
        for (qsizetype length = 0; length <= message.size(); ++length) {
            // Each prefix of length 0 to size is viewed in place, with no copy, so a read past
            // length touches bytes the reader was not given.
            const QByteArrayView cut(message.constData(), length);
            const ChatEvent event = ReadChatEvent(cut);
            // Username and text come from inside the cut, so together they can never be longer
            // than it.
            EXPECT_LE(event.username.size() + event.text.size(), length);
            const FriendsList friends = ReadFriendsList(cut);
            // The count reported must equal the number of entries actually read, not the count
            // byte in the message.
            EXPECT_EQ(friends.entries.size(), friends.count);
            ReadClanInvitation(cut);
            const RealmLogonReply reply = ReadRealmLogonReply(cut);
            EXPECT_LE(reply.address.size(), 4);
            // Each name takes at least one byte of the message, so there can never be more names
            // than bytes.
            EXPECT_LE(ReadCharacterNames(cut).size(), length);
            ReadAccountLogonReply(cut);
            ReadProfile(cut);
            ReadClanInviteResult(cut);
            ReadFirstRealmName(cut);
            ReadPasswordChangeResult(cut);
            ReadFirstDword(cut);
            ReadLogonReason(cut);
            ReadServerToken(cut);
            ReadRealmStartupOk(cut);
            ReadRealmResult(cut);
        }
    }
}

} // namespace
