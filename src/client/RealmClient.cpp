/*
 * Runs one realm connection from start to finish. Open turns a logon reply into an IPv4 host and
 * port and starts a socket. OnConnected then sends the startup. Received bytes pile up in
 * m_receiveBuffer, and RunFraming cuts them into messages. Dispatch routes each message by its id
 * byte to a handler that emits a signal, and the startup handler also requests the character list.
 * Outgoing packets pass through m_out, whose sink writes only while connected and under the
 * unsent-byte cap. Close bumps m_connection, which lets the startup and the framing loop notice
 * that a signal receiver closed the connection beneath them.
 */
#include "client/RealmClient.h"

#include "client/RealmMessages.h"
#include "client/Sockets.h"
#include "packet/FrameCutter.h"

#include <QTcpSocket>

namespace {

// Used when the logon reply names no port.
constexpr quint16 DefaultRealmPort = 6112;

} // namespace

RealmClient::RealmClient(QObject* parent)
    : QObject(parent),
      m_out({},
            [this](const QByteArray& frame) {
                // Packets built while no socket is connected are dropped here rather than queued
                // for a later connection.
                if (IsConnected())
                    Write(frame);
            },
            {}) {}

RealmClient::~RealmClient() { Close(); }

bool RealmClient::IsConnected() const {
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

bool RealmClient::Open(const RealmLogonReply& reply) {
    // The reply is kept even when it is refused below, so m_logon always holds the most recent
    // reply given.
    m_logon = reply;
    // Servers also refuse with a full-size reply that carries no address.
    const QByteArray address = m_logon.address.leftJustified(4, '\0');
    if (address == QByteArray(4, '\0'))
        return false;
    quint16 port = reply.port;
    if (port == 0)
        port = DefaultRealmPort;
    const QString host = QStringLiteral("%1.%2.%3.%4")
                             .arg(quint8(address[0]))
                             .arg(quint8(address[1]))
                             .arg(quint8(address[2]))
                             .arg(quint8(address[3]));
    // Retires any earlier socket and bumps m_connection, so events still queued for the old
    // connection stop counting as current.
    Close();
    m_receiveBuffer.clear();
    m_socket = new QTcpSocket(this);
    connect(m_socket, &QAbstractSocket::connected, this, &RealmClient::OnConnected);
    connect(m_socket, &QAbstractSocket::disconnected, this, &RealmClient::OnClosed);
    // Errors and remote closes both end in OnError, which closes the connection and reports it
    // through SocketError.
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &RealmClient::OnError);
    connect(m_socket, &QIODevice::readyRead, this, &RealmClient::OnReadyRead);
    m_socket->connectToHost(host, port);
    emit Connecting();
    return true;
}

void RealmClient::Close() {
    if (!m_socket)
        return;
    ++m_connection;
    Retire(m_socket);
    m_socket = nullptr;
}

void RealmClient::Write(const QByteArray& bytes) {
    if (!WriteWithinCap(m_socket, bytes)) {
        Close();
        // The code -1 separates this self-imposed cut from the socket's own error codes.
        emit SocketError(-1, UnsentText());
    }
}

void RealmClient::OnConnected() {
    // A receiver of Connected may close or reopen the connection; the snapshot lets the startup
    // stop instead of writing to a retired or new socket.
    const quint64 connection = m_connection;
    emit Connected();
    if (connection != m_connection || !IsConnected())
        return;
    // This byte goes straight onto the socket, outside m_out's packet framing, and ahead of the
    // startup packet.
    m_socket->write(QByteArray(1, '\x01'));
    m_out.InsertNonNTString(m_logon.block16 + m_logon.block48);
    m_out.InsertNTString(m_logon.uniqueName);
    m_out.SendRealmPacket(RealmId::Startup);
}

void RealmClient::OnClosed() { OnError(QAbstractSocket::RemoteHostClosedError); }

void RealmClient::OnError(QAbstractSocket::SocketError error) {
    // The description has to be read before Close, because Close retires the socket and clears
    // m_socket.
    const QString description = m_socket ? m_socket->errorString() : QString();
    Close();
    emit SocketError(qint16(error), description);
}

void RealmClient::OnReadyRead() {
    if (m_socket)
        ReceiveData(m_socket->readAll());
}

void RealmClient::ReceiveData(const QByteArray& data) {
    m_receiveBuffer += data;
    RunFraming();
}

void RealmClient::RunFraming() {
    // The 3 matches the three-byte header that the realm message readers skip.
    static const FrameCutter realmFrames(3, 0);
    const quint64 connection = m_connection;
    quint16 length = 0;
    const auto result = realmFrames.Cut(
        m_receiveBuffer,
        [this, connection](QByteArrayView message) {
            // Returning false stops the cut, so no more messages from a connection that has closed
            // get dispatched.
            Dispatch(message.toByteArray());
            // A handler may have closed the connection, and with it this buffer.
            return connection == m_connection;
        },
        &length);
    if (result == FrameCutter::Result::BadLength) {
        Close();
        emit SocketError(-1, QStringLiteral("The realm sent a message with an impossible length of %1 "
                                            "bytes; the realm connection was closed.")
                                 .arg(length));
    }
}

void RealmClient::Dispatch(const QByteArray& message) {
    // The message id is the third header byte.
    switch (quint8(message.at(2))) {
    case RealmId::Startup: HandleStartupResult(message); break;
    case RealmId::CharacterCreation: HandleCharacterCreationResult(message); break;
    case RealmId::CharacterLogon: HandleCharacterLogonResult(message); break;
    case RealmId::CharacterList: HandleCharacterList(message); break;
    default: break;
    }
}

void RealmClient::HandleStartupResult(const QByteArray& message) {
    // A startup reply that does not report success is ignored: nothing is emitted and the
    // character list is not requested.
    if (!ReadRealmStartupOk(message))
        return;
    m_out.InsertDWORD(8);
    m_out.SendRealmPacket(RealmId::CharacterList);
    emit RequestingCharacters();
}

void RealmClient::HandleCharacterList(const QByteArray& message) {
    for (const QByteArray& name : ReadCharacterNames(message))
        emit CharacterListed(name);
}

void RealmClient::CreateCharacter(const QByteArray& characterClass, const QByteArray& name, bool ladder,
                                  bool expansion) {
    // Matching is exact and case-sensitive, and the index becomes the class number; for example,
    // "Paladin" sends 3.
    static const char* const classes[] = {"Amazon", "Sorceress", "Necromancer", "Paladin", "Barbarian"};
    for (int i = 0; i < 5; ++i)
        if (characterClass == classes[i])
            m_out.InsertDWORD(i);
    // For example, a ladder expansion character sends 0x60, and a non-ladder classic one sends 0.
    m_out.InsertWORD((ladder ? 0x40 : 0) | (expansion ? 0x20 : 0));
    m_out.InsertNTString(name);
    m_out.SendRealmPacket(RealmId::CharacterCreation);
}

void RealmClient::HandleCharacterCreationResult(const QByteArray& message) {
    // Result codes other than the three listed are ignored, and no signal is emitted for them.
    switch (ReadRealmResult(message)) {
    case 0: emit CharacterCreated(); break;
    case 20: emit CharacterCreationFailed(QByteArrayLiteral("Character already exists!")); break;
    case 21: emit CharacterCreationFailed(QByteArrayLiteral("Invalid character name!")); break;
    default: break;
    }
}

void RealmClient::LogOnCharacter(const QByteArray& name) {
    m_out.InsertNTString(name);
    m_out.SendRealmPacket(RealmId::CharacterLogon);
}

void RealmClient::HandleCharacterLogonResult(const QByteArray& message) {
    const char* failure = nullptr;
    // Realms answer 0 for a character logged on and 1 for a refusal.
    switch (ReadRealmResult(message)) {
    case 0: emit CharacterLoggedOn(); return;
    case 70: failure = "Character not found!"; break;
    case 1:
    case 122: failure = "Character login failed!"; break;
    case 123: failure = "Character expired!"; break;
    // Unknown result codes leave the connection open.
    default: return;
    }
    // The failure is emitted while the connection is still open; Close follows it.
    emit CharacterLogonFailed(QByteArray(failure));
    Close();
}
