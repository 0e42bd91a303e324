/*
 * Carries the realm part of the logon. The realm list reply leads to a realm logon request whose
 * proof hashes RealmPassword with the server token. A full realm logon reply then hands the
 * realm's address to m_realm, the RealmClient that handles characters. Character requests are
 * passed on to m_realm, and its results return as this client's signals through the connections
 * that ForwardRealmReports makes; reports sent before those connections exist reach no one.
 */
#include "client/BNCS.h"

#include "client/ChatMessages.h"
#include "client/HashData.h"
#include "client/RealmClient.h"
#include "packet/Conversions.h"

// The realm client's reports reach the host as this client's own events.
void BNCS::ForwardRealmReports() {
    connect(m_realm, &RealmClient::Connecting, this, &BNCS::MCPConnecting);
    connect(m_realm, &RealmClient::Connected, this, &BNCS::MCPConnected);
    connect(m_realm, &RealmClient::SocketError, this, &BNCS::MCPSocketError);
    connect(m_realm, &RealmClient::RequestingCharacters, this, &BNCS::RequestingCharacters);
    connect(m_realm, &RealmClient::CharacterListed, this, &BNCS::ShowChars);
    connect(m_realm, &RealmClient::CharacterCreated, this, &BNCS::CharacterCreateSuccess);
    connect(m_realm, &RealmClient::CharacterCreationFailed, this, &BNCS::CharacterCreateFailure);
    // Worded with the character name as it is when the answer comes.
    connect(m_realm, &RealmClient::CharacterLoggedOn, this,
            [this] { emit CharacterLogin("Logged into character name: " + CharacterName + '!'); });
    connect(m_realm, &RealmClient::CharacterLogonFailed, this, &BNCS::CharacterLogin);
}

void BNCS::HandleRealmList(const QByteArray& message) {
    RealmName = ReadFirstRealmName(message);
    m_out.InsertDWORD(1);
    // Hashed as in PasswordProof, but with 1 in place of the leading zero and with RealmPassword
    // not lowercased.
    m_out.InsertNonNTString(HashData(MakeDWORD(1) + MakeDWORD(m_serverToken) + HashData(RealmPassword)));
    m_out.InsertNTString(RealmName);
    m_out.SendPacket(ChatId::RealmLogon);
    emit ShowRealms(RealmName);
}

void BNCS::HandleRealmLogonResult(const QByteArray& message) {
    const RealmLogonReply reply = ReadRealmLogonReply(message);
    // A short reply holds only a status: two failures are named, and any other status is taken as
    // logged on.
    if (!reply.full) {
        switch (reply.status) {
        case 0x80000001: emit RealmError(QByteArrayLiteral("Realm is unavailable!")); break;
        case 0x80000002: emit RealmError(QByteArrayLiteral("Realm logon failed!")); break;
        default: emit MCPLoggedIn(); break;
        }
        return;
    }
    if (!m_realm->Open(reply))
        emit RealmError(QByteArrayLiteral("Realm logon failed!"));
}

void BNCS::CreateCharacter(const QByteArray& characterClass, const QByteArray& characterName) {
    m_realm->CreateCharacter(characterClass, characterName, CharacterLadder, CharacterXP);
}

void BNCS::Send0x07() { m_realm->LogOnCharacter(CharacterName); }
