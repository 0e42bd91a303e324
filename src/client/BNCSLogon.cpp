/*
 * Runs the logon of a chat connection. The announcement carries the product and version byte, and
 * its reply gives the server token. The client then proves the password by hash (AccountLogon),
 * or, for WAR3, runs a two-step key exchange whose values arrive later from a LogonProofProvider.
 * m_proofConnection records which connection asked the provider, so a key, proof or failure that
 * arrives after a reconnect is ignored. Input that cannot be sent, such as a bad version byte or
 * provider output of the wrong size, closes the connection with an error.
 */
#include "client/BNCS.h"

#include "client/HashData.h"
#include "client/ChatMessages.h"
#include "client/LogonProofProvider.h"
#include "packet/Conversions.h"

namespace {

constexpr int ClientKeySize = 32;
constexpr int ClientProofSize = 20;

// The version byte as a number, when it is one to eight hexadecimal digits.
bool ParseVerbyte(const QByteArray& text, quint32* value) {
    const QByteArray digits = text.trimmed();
    // More than eight digits would not fit in 32 bits. " 1f " passes as 0x1F after trimming, while
    // "0x1f" fails because x is not a hexadecimal digit.
    if (digits.isEmpty() || digits.size() > 8)
        return false;
    for (char c : digits)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    *value = digits.toUInt(nullptr, 16);
    return true;
}

} // namespace

void BNCS::StartLogon() {
    SendAnnouncement();
    // With the "0ms" ping type a zero keep-alive is sent at once, and HandleKeepAlive then leaves
    // the server's pings unanswered.
    if (IsOnline && PingType == "0ms") {
        m_out.InsertDWORD(0);
        m_out.SendPacket(ChatId::KeepAlive);
    }
}

void BNCS::SendAnnouncement() {
    quint32 version = 0;
    if (!ParseVerbyte(Verbyte, &version)) {
        CloseChat();
        emit BNetError("The version byte \"" + Verbyte + "\" is not hexadecimal; the connection was closed.");
        return;
    }
    // The product must be exactly four bytes because it is sent reversed as one field, for example
    // "WAR3" as "3RAW".
    if (Product.size() != 4) {
        CloseChat();
        emit BNetError("The product \"" + Product + "\" is not a four-letter code; the connection was closed.");
        return;
    }
    QByteArray reversedProduct = Product;
    std::reverse(reversedProduct.begin(), reversedProduct.end());

    m_out.InsertDWORD(0);
    m_out.InsertNonNTString(QByteArrayLiteral("68XI"));
    m_out.InsertNonNTString(reversedProduct);
    m_out.InsertDWORD(qint32(version));
    for (int i = 0; i < 5; ++i)
        m_out.InsertDWORD(0);
    m_out.InsertNTString(QByteArrayLiteral("USA"));
    m_out.InsertNTString(QByteArrayLiteral("United States"));
    m_out.SendPacket(ChatId::Announcement);
}

QByteArray BNCS::PasswordProof(const QByteArray& password) const {
    // The proof for this connection hashes the lowercased password's stored hash again, prefixed
    // by a zero DWORD and the server token, so a proof holds only for this token.
    return HashData(MakeDWORD(0) + MakeDWORD(m_serverToken) + HashData(password.toLower()));
}

QByteArray BNCS::HashLogonPassword() const { return PasswordProof(Password); }

void BNCS::Send0x3A() {
    m_out.InsertDWORD(0);
    m_out.InsertDWORD(m_serverToken);
    m_out.InsertNonNTString(HashLogonPassword());
    m_out.InsertNTString(Username);
    m_out.SendPacket(ChatId::AccountLogon);
    emit AttemptLogin(Username);
}

void BNCS::EnterChat() {
    // JoinChannel is sent with 1 before entering chat and with 2 after it, both times naming
    // Channel.
    m_out.InsertDWORD(1);
    m_out.InsertNTString(Channel);
    m_out.SendPacket(ChatId::JoinChannel);

    // WAR3 enters with an empty name; other products send the account name.
    m_out.InsertNTString(Product == "WAR3" ? QByteArray() : Username);
    m_out.InsertNTString({});
    m_out.SendPacket(ChatId::EnterChat);

    m_out.InsertDWORD(2);
    m_out.InsertNTString(Channel);
    m_out.SendPacket(ChatId::JoinChannel);
}

void BNCS::HandleAnnouncementReply(const QByteArray& message) {
    // Every later request that hashes m_serverToken (logon, password change, realm logon) needs
    // this reply first; m_haveToken records that it came.
    m_serverToken = ReadServerToken(message);
    m_haveToken = true;
    // The service changes passwords only for accounts that are not logged on.
    if (m_passwordChange) {
        SendPasswordChange(*m_passwordChange);
        return;
    }
    LogOn();
}

void BNCS::LogOn() {
    if (Product != "WAR3") {
        Send0x3A();
        return;
    }
    // Set before asking, so that OnClientKey and OnProviderFailed can tell this connection's
    // answer from a stale one.
    m_proofConnection = m_connection;
    // Without a provider, the failure goes through the provider's failure path, which closes the
    // connection.
    if (!m_provider) {
        OnProviderFailed(QStringLiteral("no logon provider is set"));
        return;
    }
    m_provider->RequestClientKey(Username, Password);
}

void BNCS::HandleAccountLogonResult(const QByteArray& message) {
    switch (ReadFirstDword(message)) {
    case 0: {
        // Read before LoggedIn is emitted, so that if a receiver reconnects nothing more is sent
        // on the new connection.
        const quint64 connection = m_connection;
        m_loggedOn = true;
        emit LoggedIn(Username, Product);
        if (connection != m_connection)
            return;
        if (PingType != "Plug") {
            m_out.InsertNonNTString(QByteArrayLiteral("tenb"));
            m_out.SendPacket(ChatId::UdpAnswer);
        }
        // With IsDiablo2() and UseRealm the client asks for the realm list, whose reply leads to
        // the realm logon in HandleRealmList; every other case enters chat at once.
        if (IsDiablo2() && UseRealm)
            m_out.SendPacket(ChatId::RealmList);
        else
            EnterChat();
        return;
    }
    case 1:
        // A missing account leaves the connection open here, while status 1 of the key-exchange
        // reply closes it.
        emit AccountDoesntExist();
        return;
    case 2:
        CloseChat();
        emit BNetError(QByteArrayLiteral("Invalid password!"));
        return;
    case 6:
        CloseChat();
        emit AccountClosed(ReadLogonReason(message));
        return;
    default:
        return;
    }
}

void BNCS::HandleKeyExchangeLogonReply(const QByteArray& message) {
    const AccountLogonReply reply = ReadAccountLogonReply(message);
    // Status 0 keeps the salt and server key and asks the provider for the proof; statuses other
    // than 0 and 1 are ignored.
    switch (reply.status) {
    case 0:
        m_logonSalt = reply.salt;
        m_serverKey = reply.serverKey;
        m_proofConnection = m_connection;
        if (!m_provider) {
            OnProviderFailed(QStringLiteral("no logon provider is set"));
            return;
        }
        m_provider->RequestClientProof(m_logonSalt, m_serverKey);
        return;
    case 1:
        CloseChat();
        emit AccountDoesntExist();
        return;
    default:
        return;
    }
}

void BNCS::HandleKeyExchangeProofResult(const QByteArray& message) {
    switch (ReadFirstDword(message)) {
    case 0:
    // 0 and 14 both count as logged on; any other status except 2 is ignored.
    case 14: {
        const quint64 connection = m_connection;
        m_loggedOn = true;
        emit WAR3Login(QByteArrayLiteral("Logged in!"));
        if (connection == m_connection)
            EnterChat();
        return;
    }
    case 2:
        CloseChat();
        emit WAR3Login(QByteArrayLiteral("Incorrect password!"));
        return;
    default:
        return;
    }
}

void BNCS::OnClientKey(const QByteArray& clientKey) {
    if (m_proofConnection != m_connection || !ChatConnected())
        return;
    // The key must be exactly 32 bytes and the proof 20; any other size closes the connection
    // through OnProviderFailed.
    if (clientKey.size() != ClientKeySize) {
        OnProviderFailed(QStringLiteral("the client key is not %1 bytes long").arg(ClientKeySize));
        return;
    }
    m_out.InsertNonNTString(clientKey);
    m_out.InsertNTString(Username);
    m_out.SendPacket(ChatId::KeyExchangeLogon);
}

void BNCS::OnClientProof(const QByteArray& clientProof) {
    if (m_proofConnection != m_connection || !ChatConnected())
        return;
    if (clientProof.size() != ClientProofSize) {
        OnProviderFailed(QStringLiteral("the client proof is not %1 bytes long").arg(ClientProofSize));
        return;
    }
    m_out.InsertNonNTString(clientProof);
    m_out.SendPacket(ChatId::KeyExchangeProof);
}

void BNCS::OnProviderFailed(const QString& reason) {
    // A failure belonging to an earlier connection is dropped, as is one that comes when there is
    // no chat socket.
    if (m_proofConnection != m_connection || !m_chatSocket)
        return;
    CloseChat();
    emit BNetError("WAR3 logon failed: " + reason.toUtf8() + '.');
}

void BNCS::HandleKeepAlive(const QByteArray& message) {
    // "-1ms" never answers pings, and "0ms" already sent its own at logon; every other type echoes
    // the server's cookie back.
    if (PingType == "-1ms" || PingType == "0ms")
        return;
    m_out.InsertDWORD(ReadFirstDword(message));
    m_out.SendPacket(ChatId::KeepAlive);
}
