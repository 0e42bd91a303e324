/*
 * Builds and sends the account requests of the chat service (account creation, password change,
 * email registration, profiles, the friends and channel lists) through the shared outgoing buffer
 * m_out, and turns the service's replies, parsed by the ChatMessages readers, into signals. Each
 * request fills m_out field by field in wire order, and SendPacket then sends it under a ChatId. A
 * password change made while logged on is deferred: it is kept in m_passwordChange and the client
 * reconnects. The announcement reply then sends it in place of the logon, and its result handler
 * logs on again. Handlers read m_connection before emitting and compare it afterwards, since a
 * receiver may reconnect during the emit.
 */
#include "client/BNCS.h"

#include "client/HashData.h"
#include "packet/Conversions.h"
#include "client/ChatMessages.h"

#include <QTimer>

#include <utility>

void BNCS::CreateAccount(const QByteArray& password, const QByteArray& username) {
    // The password is lowercased before hashing, so the stored hash ignores case; no server token
    // enters it here, unlike at logon.
    m_out.InsertNonNTString(HashData(password.toLower()));
    m_out.InsertNTString(username);
    m_out.SendPacket(ChatId::AccountCreation);
}

void BNCS::ChangePassword(const QByteArray& username, const QByteArray& oldPassword,
                          const QByteArray& newPassword) {
    const PasswordChange change{username, oldPassword, newPassword};
    // A change can go at once only on a connection that has its server token and has not logged
    // on; m_haveToken shows that the announcement reply has already supplied m_serverToken.
    if (ChatConnected() && m_haveToken && !m_loggedOn) {
        SendPasswordChange(change);
        return;
    }
    // Logged on (or not connected): the change needs a connection of its own that has not logged on,
    // after which the client logs on again.
    Connect();
    // HandleAnnouncementReply on the new connection finds this and sends it instead of logging on.
    m_passwordChange = change;
}

void BNCS::SendPasswordChange(const PasswordChange& change) {
    // The old password is proven the way the logon proves it; the new one goes as its plain hash,
    // which the service stores.
    m_out.InsertDWORD(0);
    m_out.InsertDWORD(m_serverToken);
    m_out.InsertNonNTString(PasswordProof(change.oldPassword));
    m_out.InsertNonNTString(HashData(change.newPassword.toLower()));
    m_out.InsertNTString(change.username);
    m_out.SendPacket(ChatId::PasswordChange);
}

void BNCS::RegisterEmail(const QByteArray& email) {
    // When RegEmail is off nothing is sent; only the notice is shown.
    if (!RegEmail) {
        emit ExtraMessages(QByteArrayLiteral(
            "You chose not to register this account, you will be prompted again next time you log in."));
        return;
    }
    m_out.InsertNTString(email);
    m_out.SendPacket(ChatId::EmailRegistration);
    emit SetEmail(email);
}

void BNCS::RequestProfile(const QByteArray& username) {
    // Three DWORDs go ahead of the account name; the reply repeats twelve bytes of counts and
    // cookie before its values, and ReadProfile skips them.
    m_out.InsertDWORD(1);
    m_out.InsertDWORD(4);
    m_out.InsertDWORD(1);
    m_out.InsertNTString(username);
    // Four keys, matching the 4 above; ReadProfile hands on only the first, third and fourth
    // values.
    m_out.InsertNTString(QByteArrayLiteral("profile\\sex"));
    m_out.InsertNTString(QByteArrayLiteral("profile\\age"));
    m_out.InsertNTString(QByteArrayLiteral("profile\\location"));
    m_out.InsertNTString(QByteArrayLiteral("profile\\Description"));
    m_out.SendPacket(ChatId::ReadProfile);
}

void BNCS::WriteProfile(const QByteArray& value1, const QByteArray& value2, const QByteArray& value3,
                        const QByteArray& value4) {
    // Only two DWORDs here, not three as in RequestProfile; the 4 must match the four keys and the
    // four values that follow, which are given in key order.
    m_out.InsertDWORD(1);
    m_out.InsertDWORD(4);
    // Only this client's own account (Username) is written.
    m_out.InsertNTString(Username);
    m_out.InsertNTString(QByteArrayLiteral("profile\\sex"));
    m_out.InsertNTString(QByteArrayLiteral("profile\\age"));
    m_out.InsertNTString(QByteArrayLiteral("profile\\location"));
    m_out.InsertNTString(QByteArrayLiteral("profile\\description"));
    m_out.InsertNTString(value1);
    m_out.InsertNTString(value2);
    m_out.InsertNTString(value3);
    m_out.InsertNTString(value4);
    m_out.SendPacket(ChatId::WriteProfile);
}

void BNCS::RequestFriends() { m_out.SendPacket(ChatId::FriendsList); }

void BNCS::RequestChannels() {
    m_out.InsertDWORD(0);
    m_out.SendPacket(ChatId::ChannelList);
}

void BNCS::HandleAccountCreationResult(const QByteArray& message) {
    // 0 is success. Codes 2, 3, 4 and 6 get a message, and any other failure is dropped with no
    // signal.
    const qint32 status = ReadFirstDword(message);
    if (status == 0) {
        // This is read before the emit, because a receiver may reconnect, and the timer must not
        // log on a connection that did not create the account.
        const quint64 connection = m_connection;
        emit CreatedAccount(Username, Password);
        // Logs on with the new account half a second later, but only if the same connection is
        // still up.
        QTimer::singleShot(500, this, [this, connection] {
            if (connection == m_connection && ChatConnected())
                Send0x3A();
        });
        return;
    }
    const char* text = nullptr;
    switch (status) {
    case 2: text = "Name contained invalid characters!"; break;
    case 3: text = "Name contained a bad word!"; break;
    case 4: text = "Account already exists!"; break;
    case 6: text = "Name did not contain enough alphanumeric characters!"; break;
    default: return;
    }
    emit AccountCreateFailure(QByteArray(text), Username);
}

void BNCS::HandlePasswordChangeResult(const QByteArray& message) {
    const quint64 connection = m_connection;
    // The change is taken and cleared in one step, so a second reply cannot act on it again. A
    // change sent on the spot was never stored, so its reply only reports.
    const std::optional<PasswordChange> change = std::exchange(m_passwordChange, std::nullopt);
    // 1 is success and 0 is failure. -1 (no result byte) and other values emit nothing but still
    // lead to the logon below.
    const qint32 result = ReadPasswordChangeResult(message);
    if (result == 1)
        emit ChangePasswordResult(QByteArrayLiteral("Successfully changed password!"));
    else if (result == 0)
        emit ChangePasswordResult(QByteArrayLiteral("Failed to change password!"));
    if (!change || connection != m_connection)
        return;
    // Back on with the password the account has now.
    if (result == 1 && change->username.toLower() == Username.toLower())
        Password = change->newPassword;
    // Logs on again whatever the result. Password changes only when the change succeeded for this
    // client's own account, with names compared without case.
    LogOn();
}

void BNCS::HandleProfile(const QByteArray& message) {
    if (const auto profile = ReadProfile(message))
        emit ShowProfile(profile->value1, profile->value2, profile->value3);
}

// Answers the service's request for an email with the stored Email, or with the prompt-again
// notice when RegEmail is off.
void BNCS::HandleEmailRequest(const QByteArray&) { RegisterEmail(Email); }

void BNCS::HandleFriendsList(const QByteArray& message) {
    const FriendsList list = ReadFriendsList(message);
    // Emits once per entry, each time with the list's count; the reader gives exactly count
    // entries, with missing fields empty.
    for (const FriendEntry& entry : list.entries)
        emit FriendsExtra(list.count, entry.product, entry.status, entry.account, entry.location);
}
