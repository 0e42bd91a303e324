#include "client/BNCS.h"

#include "client/HashData.h"
#include "packet/Conversions.h"
#include "packet/FrameCutter.h"
#include "client/ChatMessages.h"
#include "client/RealmMessages.h"

#include <QTcpSocket>

namespace {

// Used when the logon reply names no port.
constexpr quint16 DefaultRealmPort = 6112;

} // namespace

void BNCS::Handle0x40(const QByteArray& message) {
    RealmName = ReadFirstRealmName(message);
    m_out.InsertDWORD(1);
    m_out.InsertNonNTString(HashData(MakeDWORD(1) + MakeDWORD(m_serverToken) + HashData(RealmPassword)));
    m_out.InsertNTString(RealmName);
    m_out.SendPacket(0x3E);
    emit ShowRealms(RealmName);
}

void BNCS::Handle0x3E(const QByteArray& message) {
    const RealmLogonReply reply = ReadRealmLogonReply(message);
    if (!reply.full) {
        switch (reply.status) {
        case 0x80000001: emit RealmError(QByteArrayLiteral("Realm is unavailable!")); break;
        case 0x80000002: emit RealmError(QByteArrayLiteral("Realm logon failed!")); break;
        default: emit MCPLoggedIn(); break;
        }
        return;
    }
    m_realmBlock16 = reply.block16;
    m_realmAddress = reply.address;
    m_realmBlock48 = reply.block48;
    m_realmUniqueName = reply.uniqueName;

    // Servers also refuse with a full-size reply that carries no address.
    const QByteArray address = m_realmAddress.leftJustified(4, '\0');
    if (address == QByteArray(4, '\0')) {
        emit RealmError(QByteArrayLiteral("Realm logon failed!"));
        return;
    }
    quint16 port = reply.port;
    if (port == 0)
        port = DefaultRealmPort;
    const QString host = QStringLiteral("%1.%2.%3.%4")
                             .arg(quint8(address[0]))
                             .arg(quint8(address[1]))
                             .arg(quint8(address[2]))
                             .arg(quint8(address[3]));
    CloseRealm();
    m_realmReceiveBuffer.clear();
    m_realmSocket = new QTcpSocket(this);
    connect(m_realmSocket, &QAbstractSocket::connected, this, &BNCS::OnRealmConnected);
    connect(m_realmSocket, &QAbstractSocket::disconnected, this, &BNCS::OnRealmClosed);
    connect(m_realmSocket, &QAbstractSocket::errorOccurred, this, &BNCS::OnRealmError);
    connect(m_realmSocket, &QIODevice::readyRead, this, &BNCS::OnRealmReadyRead);
    m_realmSocket->connectToHost(host, port);
    emit MCPConnecting();
}

void BNCS::OnRealmConnected() {
    const quint64 connection = m_realmConnection;
    emit MCPConnected();
    if (connection != m_realmConnection || !RealmConnected())
        return;
    m_realmSocket->write(QByteArray(1, '\x01'));
    m_out.InsertNonNTString(m_realmBlock16 + m_realmBlock48);
    m_out.InsertNTString(m_realmUniqueName);
    m_out.SendRealmPacket(0x01);
}

void BNCS::OnRealmClosed() {
    OnRealmError(QAbstractSocket::RemoteHostClosedError);
}

void BNCS::OnRealmError(QAbstractSocket::SocketError error) {
    const QString description = m_realmSocket ? m_realmSocket->errorString() : QString();
    CloseRealm();
    emit MCPSocketError(qint16(error), description);
}

void BNCS::OnRealmReadyRead() {
    if (!m_realmSocket)
        return;
    ReceiveRealmData(m_realmSocket->readAll());
}

void BNCS::ReceiveRealmData(const QByteArray& data) {
    m_realmReceiveBuffer += data;
    RunRealmFraming();
}

void BNCS::RunRealmFraming() {
    static const FrameCutter realmFrames(3, 0);
    const quint64 connection = m_realmConnection;
    quint16 length = 0;
    const auto result = realmFrames.Cut(
        m_realmReceiveBuffer,
        [this, connection](QByteArrayView message) {
            DispatchRealm(message.toByteArray());
            return connection == m_realmConnection;
        },
        &length);
    if (result == FrameCutter::Result::BadLength) {
        CloseRealm();
        emit MCPSocketError(-1, QStringLiteral("The realm sent a message with an impossible length of %1 "
                                               "bytes; the realm connection was closed.")
                                    .arg(length));
    }
}

void BNCS::DispatchRealm(const QByteArray& message) {
    switch (quint8(message.at(2))) {
    case 0x01: HandleRealm0x01(message); break;
    case 0x02: HandleRealm0x02(message); break;
    case 0x07: HandleRealm0x07(message); break;
    case 0x19: HandleRealm0x19(message); break;
    default: break;
    }
}

void BNCS::HandleRealm0x01(const QByteArray& message) {
    if (!ReadRealmStartupOk(message))
        return;
    m_out.InsertDWORD(8);
    m_out.SendRealmPacket(0x19);
    emit RequestingCharacters();
}

void BNCS::HandleRealm0x19(const QByteArray& message) {
    for (const QByteArray& name : ReadCharacterNames(message))
        emit ShowChars(name);
}

void BNCS::CreateCharacter(const QByteArray& characterClass, const QByteArray& characterName) {
    static const char* const classes[] = {"Amazon", "Sorceress", "Necromancer", "Paladin", "Barbarian"};
    for (int i = 0; i < 5; ++i)
        if (characterClass == classes[i])
            m_out.InsertDWORD(i);
    m_out.InsertWORD((CharacterLadder ? 0x40 : 0) | (CharacterXP ? 0x20 : 0));
    m_out.InsertNTString(characterName);
    m_out.SendRealmPacket(0x02);
}

void BNCS::HandleRealm0x02(const QByteArray& message) {
    switch (ReadRealmResult(message)) {
    case 0: emit CharacterCreateSuccess(); break;
    case 20: emit CharacterCreateFailure(QByteArrayLiteral("Character already exists!")); break;
    case 21: emit CharacterCreateFailure(QByteArrayLiteral("Invalid character name!")); break;
    default: break;
    }
}

void BNCS::Send0x07() {
    m_out.InsertNTString(CharacterName);
    m_out.SendRealmPacket(0x07);
}

void BNCS::HandleRealm0x07(const QByteArray& message) {
    const char* failure = nullptr;
    // Realms answer 0 for a character logged on and 1 for a refusal.
    switch (ReadRealmResult(message)) {
    case 0: emit CharacterLogin("Logged into character name: " + CharacterName + '!'); return;
    case 70: failure = "Character not found!"; break;
    case 1:
    case 122: failure = "Character login failed!"; break;
    case 123: failure = "Character expired!"; break;
    default: return;
    }
    emit CharacterLogin(QByteArray(failure));
    CloseRealm();
}
