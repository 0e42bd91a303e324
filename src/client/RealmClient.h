#pragma once

#include "client/ChatMessages.h"
#include "packet/PacketBuilder.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QString>

class QTcpSocket;

// The connection to a game realm, the second server that a Diablo II account logs on to once the
// chat service has handed it over: its own socket and framing, the startup with the values the
// chat service gave, and the characters (listed, created, logged on). Its owner words what the
// chat service's side needs and forwards the rest.
class RealmClient : public QObject {
    Q_OBJECT
public:
    explicit RealmClient(QObject* parent = nullptr);
    ~RealmClient() override;

    // Keeps the logon values of a full realm logon reply and connects to the realm it names; false
    // (and no connection) when it names no address.
    bool Open(const RealmLogonReply& reply);
    // Ends the realm connection, if any; what it still had to write is flushed.
    void Close();
    bool IsConnected() const;

    // A class other than the five the realm knows is sent without its class number.
    void CreateCharacter(const QByteArray& characterClass, const QByteArray& name, bool ladder,
                         bool expansion);
    void LogOnCharacter(const QByteArray& name);

signals:
    void Connecting();
    void Connected();
    void SocketError(qint16 number, const QString& description);
    void RequestingCharacters();
    void CharacterListed(const QByteArray& name);
    void CharacterCreated();
    void CharacterCreationFailed(const QByteArray& error);
    void CharacterLoggedOn();
    // The realm connection is closed right after this.
    void CharacterLogonFailed(const QByteArray& error);

protected:
    // Bytes received on the realm connection, as the socket delivers them.
    void ReceiveData(const QByteArray& data);

private:
    void OnConnected();
    void OnClosed();
    void OnError(QAbstractSocket::SocketError error);
    void OnReadyRead();
    void RunFraming();
    void Dispatch(const QByteArray& message);
    // Writes, or gives the connection up when the realm has stopped taking what it is sent.
    void Write(const QByteArray& bytes);

    // Message handlers, by the id of the message they handle.
    void HandleStartupResult(const QByteArray& message);           // 0x01
    void HandleCharacterCreationResult(const QByteArray& message); // 0x02
    void HandleCharacterLogonResult(const QByteArray& message);    // 0x07
    void HandleCharacterList(const QByteArray& message);           // 0x19

    QTcpSocket* m_socket = nullptr;
    PacketBuilder m_out;
    QByteArray m_receiveBuffer;
    // The values that the startup presents, from the chat service's last full realm logon reply.
    RealmLogonReply m_logon;
    // Bumped whenever a realm connection ends, so that the framing loop and the startup stop once
    // a receiver of their events has closed it.
    quint64 m_connection = 0;
};
