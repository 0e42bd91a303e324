/*
 * Runs the chat connection: it opens a TCP socket to the server or to a SOCKS4 proxy, performs the
 * proxy handshake when asked, sends the byte 0x01 and starts the logon, then cuts incoming bytes
 * into frames and routes each frame by its id to a handler. Every start or end of a connection
 * bumps m_connection. Continuations capture that value and stop once it differs, because a signal
 * receiver or a handler can close or replace the socket in the middle of a call. Every path in
 * this file that drops the socket goes through CloseChat.
 */
#include "client/BNCS.h"

#include "client/RealmClient.h"
#include "client/Sockets.h"
#include "client/War3Logon.h"
#include "packet/FrameCutter.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

namespace {

constexpr quint16 ChatPort = 6112;
constexpr int Socks4ReplySize = 8;

// "host" or "host:port" as the connection's host and port; nothing when the port is not a port.
bool SplitServer(const QByteArray& server, QString* host, quint16* port) {
    // Text with more than one colon, such as "::1", is taken whole as the host with port 6112.
    // "chat.host:6113" gives host "chat.host" and port 6113.
    const qsizetype colon = server.lastIndexOf(':');
    if (colon < 0 || server.count(':') > 1) {
        *host = QString::fromLatin1(server);
        *port = ChatPort;
        return true;
    }
    bool ok = false;
    const uint value = server.mid(colon + 1).toUInt(&ok);
    // An empty port ("host:"), 0 or anything above 65535 is refused, and host and port are left
    // untouched.
    if (!ok || value == 0 || value > 0xFFFF)
        return false;
    *host = QString::fromLatin1(server.left(colon));
    *port = quint16(value);
    return true;
}

} // namespace

const QByteArray BNCS::DefaultRealmPassword = QByteArrayLiteral("password");

BNCS::BNCS(QObject* parent)
    : QObject(parent),
      m_out(
          [this](const QByteArray& frame) {
              // Framed messages go out only while the socket is connected. Raw bytes (the proxy
              // request and the 0x01 byte) need only a socket.
              if (ChatConnected())
                  WriteChat(frame);
          },
          {}, // realm frames: the realm client has a builder of its own
          [this](const QByteArray& bytes) {
              if (m_chatSocket)
                  WriteChat(bytes);
          }) {
    // The default provider is a child of this object, so it is deleted along with the client.
    auto* provider = new War3LogonProvider(this);
    m_ownProvider = provider;
    SetLogonProofProvider(provider);
    m_realm = new RealmClient(this);
    ForwardRealmReports();
}

BNCS::~BNCS() {
    CloseChat();
    m_realm->Close();
}

void BNCS::SetLogonProofProvider(LogonProofProvider* provider) {
    // Drops every connection from the old provider to this object, so its late answers reach
    // nothing.
    if (m_provider)
        m_provider->disconnect(this);
    m_provider = provider;
    m_proofConnection = 0;
    if (!m_provider)
        return;
    connect(m_provider, &LogonProofProvider::ClientKeyReady, this, &BNCS::OnClientKey);
    connect(m_provider, &LogonProofProvider::ClientProofReady, this, &BNCS::OnClientProof);
    connect(m_provider, &LogonProofProvider::ProviderFailed, this, &BNCS::OnProviderFailed);
    // A provider deleted elsewhere clears the pointer rather than leaving it dangling.
    connect(m_provider, &QObject::destroyed, this, [this, provider] {
        if (m_provider == provider)
            m_provider = nullptr;
    });
}

void BNCS::SetInvitationRecord(PendingClanInvitation* record) {
    // Passing null goes back to the client's own record.
    m_invitation = record ? record : &m_ownInvitation;
}

bool BNCS::ChatConnected() const {
    return m_chatSocket && m_chatSocket->state() == QAbstractSocket::ConnectedState;
}

void BNCS::Connect() {
    // Earlier connections are closed before the address is checked, so an invalid address still
    // leaves the client offline.
    CloseChat();
    m_realm->Close();
    emit Connecting();

    QString host;
    quint16 port = 0;
    // With a proxy, the TCP connection goes to ProxyIP:ProxyPort, and Server travels inside the
    // SOCKS4 request.
    if (UseSOCKS4) {
        bool ok = false;
        const uint value = ProxyPort.trimmed().toUInt(&ok);
        if (!ok || value == 0 || value > 0xFFFF) {
            emit SocketError(QStringLiteral("Invalid proxy port: %1").arg(QString::fromLatin1(ProxyPort)), -1);
            return;
        }
        host = QString::fromLatin1(ProxyIP.trimmed());
        port = quint16(value);
    } else if (!SplitServer(Server.trimmed(), &host, &port)) {
        emit SocketError(QStringLiteral("Invalid server address: %1").arg(QString::fromLatin1(Server)), -1);
        return;
    }

    // A new connection number makes callbacks of the previous connection inert. The per-connection
    // logon state is reset with it.
    ++m_connection;
    m_haveToken = false;
    m_loggedOn = false;
    m_passwordChange.reset();
    m_receiveBuffer.clear();
    m_socksReply.clear();
    m_socksReplyLeft = 0;
    m_chatSocket = new QTcpSocket(this);
    connect(m_chatSocket, &QAbstractSocket::connected, this, &BNCS::OnChatConnected);
    connect(m_chatSocket, &QAbstractSocket::disconnected, this, &BNCS::OnChatClosed);
    connect(m_chatSocket, &QAbstractSocket::errorOccurred, this, &BNCS::OnChatError);
    connect(m_chatSocket, &QIODevice::readyRead, this, &BNCS::OnChatReadyRead);
    m_chatSocket->connectToHost(host, port);
}

void BNCS::Disconnect() {
    CloseChat();
    m_realm->Close();
    emit Disconnected();
}

void BNCS::CloseChat() {
    // Whatever ends or replaces the chat connection, including a Connect that cannot start one.
    IsOnline = false;
    if (!m_chatSocket)
        return;
    // Bumped here as well, so a handler still running for this socket sees that its connection has
    // ended.
    ++m_connection;
    m_proofConnection = 0;
    Retire(m_chatSocket);
    m_chatSocket = nullptr;
}

void BNCS::WriteChat(const QByteArray& bytes) {
    if (!WriteWithinCap(m_chatSocket, bytes))
        FailChat(UnsentText());
}

void BNCS::FailChat(const QString& description) {
    CloseChat();
    emit SocketError(description, -1);
}

void BNCS::OnChatConnected() {
    // Captured before Connected is emitted, because a receiver may call Disconnect or Connect,
    // after which nothing more may be sent.
    const quint64 connection = m_connection;
    IsOnline = true;
    emit Connected(Server);
    if (connection != m_connection)
        return;
    if (UseSOCKS4) {
        SendSocks4Request();
        return;
    }
    m_out.InsertBYTE(0x01);
    m_out.SendRawBuffer();
    StartLogon();
}

void BNCS::OnChatClosed() {
    // Whatever arrived before the close is still handled.
    const quint64 connection = m_connection;
    // Handling this data can itself close the connection; the comparison below then keeps the
    // close from being reported twice.
    if (m_chatSocket && m_chatSocket->bytesAvailable() > 0)
        ReceiveChatData(m_chatSocket->readAll());
    if (connection != m_connection)
        return;
    CloseChat();
    m_realm->Close();
    emit Disconnected();
}

void BNCS::OnChatError(QAbstractSocket::SocketError error) {
    // A remote close is reported as Disconnected, not as an error, and any unread data is handled
    // first.
    if (error == QAbstractSocket::RemoteHostClosedError) {
        OnChatClosed();
        return;
    }
    // Read before CloseChat, which sets the socket pointer to null.
    const QString description = m_chatSocket ? m_chatSocket->errorString() : QString();
    CloseChat();
    emit SocketError(description, qint16(error));
}

void BNCS::OnChatReadyRead() {
    if (m_chatSocket)
        ReceiveChatData(m_chatSocket->readAll());
}

void BNCS::ReceiveChatData(const QByteArray& data) {
    // Proxy replies count as reads too.
    ++m_chatReads;
    if (UseSOCKS4) {
        HandleSocks4Reply(data);
        return;
    }
    if (m_socksReplyLeft > 0) {
        // The rest of a proxy reply that came in pieces.
        const int skip = int(std::min<qsizetype>(m_socksReplyLeft, data.size()));
        m_socksReplyLeft -= skip;
        m_receiveBuffer += data.mid(skip);
    } else {
        m_receiveBuffer += data;
    }
    RunFraming();
}

void BNCS::SendSocks4Request() {
    QString host;
    quint16 port = ChatPort;
    // The result is ignored. With an invalid port, host stays empty, so the address falls through
    // to the not-IPv4 value below.
    SplitServer(Server.trimmed(), &host, &port);
    bool isIPv4 = false;
    const QHostAddress address(host);
    quint32 ipv4 = address.toIPv4Address(&isIPv4);
    if (!isIPv4)
        ipv4 = 0xFFFFFFFF; // what the conversion gives for a name; the proxy refuses it

    // The SOCKS4 CONNECT request: version 4, command 1, the port and the IPv4 address high byte
    // first, then a null-terminated user id. Port 6112 becomes the bytes 0x17 and 0xE0.
    m_out.InsertBYTE(4);
    m_out.InsertBYTE(1);
    m_out.InsertBYTE(quint8(port >> 8));
    m_out.InsertBYTE(quint8(port & 0xFF));
    m_out.InsertBYTE(quint8(ipv4 >> 24));
    m_out.InsertBYTE(quint8(ipv4 >> 16));
    m_out.InsertBYTE(quint8(ipv4 >> 8));
    m_out.InsertBYTE(quint8(ipv4));
    m_out.InsertNTString(QByteArrayLiteral("SAAMSV"));
    m_out.SendRawBuffer();
}

void BNCS::HandleSocks4Reply(const QByteArray& data) {
    m_socksReply += data;
    // Only the version and status bytes are needed. Whatever is missing of the eight-byte reply is
    // skipped later through m_socksReplyLeft.
    if (m_socksReply.size() < 2)
        return;
    const auto version = quint8(m_socksReply.at(0));
    const auto status = quint8(m_socksReply.at(1));
    const qsizetype received = m_socksReply.size();
    m_socksReply.clear();

    if (version != 0 && version != 4) {
        FailChat(QStringLiteral("The SOCKS4 proxy sent a reply of unknown version %1.").arg(version));
        return;
    }
    switch (status) {
    case 90: {
        // Clearing the flag sends later reads down the framing path. When a read holds more than
        // eight bytes, the extra bytes go when m_socksReply is cleared and are never framed.
        UseSOCKS4 = false;
        // Bytes past the proxy's reply are not part of it; the chat server speaks only after our byte 0x01.
        m_socksReplyLeft = int(std::max<qsizetype>(0, Socks4ReplySize - received));
        emit SOCKS4Response(QByteArrayLiteral("SOCKS4 request granted!"));
        m_out.InsertBYTE(0x01);
        m_out.SendRawBuffer();
        const quint64 connection = m_connection;
        // The logon starts half a second later, and only if the same connection is still up.
        QTimer::singleShot(500, this, [this, connection] {
            if (connection == m_connection && ChatConnected())
                StartLogon();
        });
        return;
    }
    case 91:
    case 92:
    case 93: {
        // Statuses 91, 92 and 93 pick entries 0, 1 and 2.
        static const char* const texts[] = {
            "SOCKS4 request rejected!",
            "Request failed because client is not running identd!",
            "Request failed because client's identd could not confirm the user ID string in the request!",
        };
        // This outcome is reported only through SOCKS4Response, not as a socket error.
        CloseChat();
        m_realm->Close();
        emit SOCKS4Response(QByteArray(texts[status - 91]));
        return;
    }
    default:
        FailChat(QStringLiteral("The SOCKS4 proxy answered with unknown status %1.").arg(status));
        return;
    }
}

void BNCS::RunFraming() {
    static const FrameCutter chatFrames(4, 2);
    const quint64 connection = m_connection;
    quint16 length = 0;
    const auto result = chatFrames.Cut(
        m_receiveBuffer,
        [this, connection](QByteArrayView message) {
            Dispatch(message);
            // A handler may have closed or replaced the connection, and with it this buffer.
            return connection == m_connection;
        },
        &length);
    // A frame whose declared length cannot be valid ends the connection, and the offending length
    // is reported.
    if (result == FrameCutter::Result::BadLength)
        FailChat(QStringLiteral("The server sent a message with an impossible length of %1 bytes; "
                                "the connection was closed.")
                     .arg(length));
}

void BNCS::Dispatch(QByteArrayView frame) {
    // The message id is the frame's second byte.
    const auto id = quint8(frame.at(1));
    // The message of a flood, read straight from the receive buffer; the others are rare and
    // get a copy of their own.
    if (id == ChatId::ChatEvent)
        return HandleChatEvent(ReadChatEvent(frame));
    const QByteArray message = frame.toByteArray();
    switch (id) {
    case ChatId::KeepAlive: HandleKeepAlive(message); break;
    case ChatId::ReadProfile: HandleProfile(message); break;
    case ChatId::PasswordChange: HandlePasswordChangeResult(message); break;
    case ChatId::AccountLogon: HandleAccountLogonResult(message); break;
    case ChatId::AccountCreation: HandleAccountCreationResult(message); break;
    case ChatId::RealmLogon: HandleRealmLogonResult(message); break;
    case ChatId::RealmList: HandleRealmList(message); break;
    case ChatId::Announcement: HandleAnnouncementReply(message); break;
    case ChatId::KeyExchangeLogon: HandleKeyExchangeLogonReply(message); break;
    case ChatId::KeyExchangeProof: HandleKeyExchangeProofResult(message); break;
    case ChatId::EmailRegistration: HandleEmailRequest(message); break;
    case ChatId::FriendsList: HandleFriendsList(message); break;
    case ChatId::ClanInvite: HandleClanInviteResult(message); break;
    case ChatId::ClanInvitation: HandleClanInvitation(message); break;
    // The server's answer to entering chat carries the name the account has in chat.
    case ChatId::EnterChat: UniqueName = ReadUniqueName(message); break;
    default: break; // everything unknown: nothing to do
    }
}
