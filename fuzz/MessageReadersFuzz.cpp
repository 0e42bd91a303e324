// Each message reader on any bytes, as a chat-service and as a realm message: nothing read is
// more than the bytes hold.
#include "FuzzSupport.h"

#include "client/ChatMessages.h"
#include "client/RealmMessages.h"

// Every reader gets the same whole input, and every size check is bounded by n, the input's
// length.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView message(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype n = message.size();

    const ChatEvent event = ReadChatEvent(message);
    REQUIRE(event.username.size() + event.text.size() <= n);
    // A part passes when it is empty, whatever its data pointer is, or when it lies wholly inside
    // the input; with n = 10, a part starting at offset 8 with size 3 ends at 11 and fails.
    auto inMessage = [&](QByteArrayView part) {
        return part.isEmpty() || (part.data() >= message.data() && part.data() + part.size() <= message.data() + n);
    };
    // These fields pass only if they point into the message, so a non-empty copy would fail here.
    REQUIRE(inMessage(event.username) && inMessage(event.text));
    const AccountLogonReply logon = ReadAccountLogonReply(message);
    // These limits are fixed and do not depend on n.
    REQUIRE(logon.salt.size() <= 32 && logon.serverKey.size() <= 32);
    if (const auto profile = ReadProfile(message))
        REQUIRE(profile->value1.size() + profile->value2.size() + profile->value3.size() <= n);
    const FriendsList friends = ReadFriendsList(message);
    // The reported count must match the entries actually read, even when the message claims more
    // than it holds.
    REQUIRE(friends.entries.size() == friends.count);
    qsizetype friendBytes = 0;
    for (const FriendEntry& entry : friends.entries)
        friendBytes += entry.account.size() + entry.location.size();
    REQUIRE(friendBytes <= n);
    const ClanInvitation invitation = ReadClanInvitation(message);
    REQUIRE(invitation.clanName.size() + invitation.inviter.size() <= n);
    REQUIRE(ReadUniqueName(message).size() <= n);
    const QByteArray realmName = ReadFirstRealmName(message);
    // The name must come without its terminating zero byte.
    REQUIRE(realmName.size() <= n && !realmName.contains('\0'));
    const RealmLogonReply realm = ReadRealmLogonReply(message);
    REQUIRE(realm.block16.size() <= 16 && realm.address.size() <= 4 && realm.block48.size() <= 48);
    REQUIRE(realm.uniqueName.size() <= n);
    const qint32 result = ReadPasswordChangeResult(message);
    // The result is either a byte value or -1.
    REQUIRE(result >= -1 && result <= 255);
    // Only these readers' return values go unchecked; for them the run checks only that they
    // return without crashing.
    ReadFirstDword(message);
    ReadLogonReason(message);
    ReadServerToken(message);
    ReadClanInviteResult(message);

    ReadRealmStartupOk(message);
    ReadRealmResult(message);
    qsizetype names = 0;
    // Each name counts one byte more than its length, so names "ab" and "c" add up to 3 + 2 = 5
    // and need n of at least 5.
    for (const QByteArray& name : ReadCharacterNames(message))
        names += name.size() + 1;
    REQUIRE(names <= n);
    return 0;
}
