#pragma once

#include "client/ChatMessages.h"
#include "client/PendingClanInvitation.h"
#include "packet/PacketBuilder.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class QTcpSocket;
class LogonProofProvider;
class RealmClient;

// The chat-service client of one bot: connection (directly or through a SOCKS4 proxy), framing,
// logon, keep-alive, chat events, outgoing text, account services, clan invitations, and the realm
// logon, after which it drives the realm connection (a RealmClient) and reports what that does.
// Properties are plain fields that the host reads and writes; every outcome is one of the signals.
class BNCS : public QObject {
    Q_OBJECT
public:
    explicit BNCS(QObject* parent = nullptr);
    ~BNCS() override;

    // Properties, all empty, false or 0 at creation.
    QByteArray PingType;       // "Normal", "0ms", "-1ms" or "Plug"
    QByteArray CurrentChannel; // set by the client right after JoinedChannel
    QByteArray UniqueName;     // the account's name in chat, as the server answered entering it
    QByteArray ProxyIP;
    QByteArray ProxyPort;
    QByteArray Username;
    QByteArray Verbyte; // hexadecimal digits
    QByteArray Password;
    QByteArray Channel;
    QByteArray Server; // host, or host:port; a dotted IPv4 address when a proxy is used
    QByteArray Product; // "STAR", "SEXP", "D2DV", "W2BN" or "WAR3"
    bool IsOnline = false;
    QByteArray RealmName;
    bool UseRealm = false;
    QByteArray CharacterClass;
    bool CharacterLadder = false;
    bool CharacterHardcore = false;
    bool CharacterXP = false;
    QByteArray CharacterName;
    bool UseSOCKS4 = false; // cleared by the client once the proxy grants the connection
    bool RegEmail = false;
    QByteArray Email;

    // Methods.
    void RegisterEmail(const QByteArray& email);
    void Connect();
    void Disconnect();
    void SendText(const QByteArray& text);
    // Connected and logged on: what is sent now reaches the server as the account.
    bool IsLoggedOn() const { return IsOnline && m_loggedOn; }
    // Diablo II and its expansion: their accounts log on to realms and are addressed as "*name".
    bool IsDiablo2() const { return Product == "D2DV" || Product == "D2XP"; }
    void Send0x3A();
    void RequestProfile(const QByteArray& username);
    void WriteProfile(const QByteArray& value1, const QByteArray& value2, const QByteArray& value3,
                      const QByteArray& value4);
    void CreateCharacter(const QByteArray& characterClass, const QByteArray& characterName);
    void CreateAccount(const QByteArray& password, const QByteArray& username);
    void RequestFriends();
    void Send0x07();
    void RequestChannels();
    void ChangePassword(const QByteArray& username, const QByteArray& oldPassword,
                        const QByteArray& newPassword);
    void ClanInvite(const QByteArray& username);
    void InviteResponse(bool response);

    // Reads taken from the chat connection so far. The events of one read arrived together.
    quint64 ChatReads() const { return m_chatReads; }

    // The WAR3 logon's key and proof come from this provider; by default one that computes them
    // in-process. The client does not take ownership of a provider set here.
    void SetLogonProofProvider(LogonProofProvider* provider);
    // The program-wide pending clan invitation; by default the client keeps one of its own.
    void SetInvitationRecord(PendingClanInvitation* record);

    // The realm password that the realm service prescribes for every account.
    static const QByteArray DefaultRealmPassword;
    QByteArray RealmPassword = DefaultRealmPassword;

signals:
    void Connecting();
    void ChangePasswordResult(const QByteArray& result);
    void AttemptLogin(const QByteArray& username);
    void Connected(const QByteArray& server);
    void Disconnected();
    void SocketError(const QString& description, qint16 Number);
    void LoggedIn(const QByteArray& username, const QByteArray& product);
    void Info(const QByteArray& message);
    void SentText(const QByteArray& text, const QByteArray& username);
    void ReceivedText(const QByteArray& username, const QByteArray& text, qint32 flags, qint32 ping);
    void BNetError(const QByteArray& error);
    void JoinedChannel(const QByteArray& channel);
    void UserEmote(const QByteArray& username, const QByteArray& message);
    void ShowUser(const QByteArray& username, const QByteArray& product, qint32 ping, qint32 flags);
    void UserLeave(const QByteArray& username);
    void UserJoin(const QByteArray& username, const QByteArray& product, qint32 ping, qint32 flags);
    void GetWhisper(const QByteArray& username, const QByteArray& message);
    void SentWhisper(const QByteArray& username, const QByteArray& message);
    void AdminBroadcast(const QByteArray& message);
    void UserFlagUpdate(qint32 flags, const QByteArray& username, const QByteArray& product,
                        qint32 ping);
    void ShowProfile(const QByteArray& value1, const QByteArray& value2, const QByteArray& value3);
    void MCPConnecting();
    void MCPConnected();
    void ShowRealms(const QByteArray& realms);
    void ShowChars(const QByteArray& character);
    void RealmError(const QByteArray& error);
    void MCPSocketError(qint16 number, const QString& description);
    void CharacterCreateSuccess();
    void CharacterCreateFailure(const QByteArray& error);
    void RequestingCharacters();
    void MCPLoggedIn();
    void AccountDoesntExist();
    // The logon was refused because the account is closed; reason is the server's, maybe empty.
    void AccountClosed(const QByteArray& reason);
    void CreatedAccount(const QByteArray& username, const QByteArray& password);
    void AccountCreateFailure(const QByteArray& error, const QByteArray& username);
    void FriendsExtra(quint8 userCount, qint32 product, quint8 status, const QByteArray& username,
                      const QByteArray& location);
    void SOCKS4Response(const QByteArray& response);
    void CharacterLogin(const QByteArray& result);
    void SetEmail(const QByteArray& email);
    void ExtraMessages(const QByteArray& message);
    void WAR3Login(const QByteArray& result);
    void ClanSendInvite(const QByteArray& result);
    void ClanRecvInvite(const QByteArray& inviter, const QByteArray& clanName);

protected:
    // Bytes received on the chat connection, as the socket delivers them.
    void ReceiveChatData(const QByteArray& data);

private:
    // Each message handler is named for what it handles, with the message's id (ChatId in
    // ChatMessages.h) beside it.

    // Connection and framing (BNCS.cpp).
    void OnChatConnected();
    void OnChatClosed();
    void OnChatError(QAbstractSocket::SocketError error);
    void OnChatReadyRead();
    void HandleSocks4Reply(const QByteArray& data);
    void SendSocks4Request();
    void RunFraming();
    void Dispatch(QByteArrayView message);
    void CloseChat();
    // Closes the chat connection and reports why, as a socket error.
    void FailChat(const QString& description);
    // Write, or give the connection up when the server has stopped taking what it is sent.
    void WriteChat(const QByteArray& bytes);
    bool ChatConnected() const;

    // Logon and keep-alive (BNCSLogon.cpp).
    void StartLogon();
    void SendAnnouncement();
    void LogOn();
    void EnterChat();
    QByteArray HashLogonPassword() const;
    // What the logon proves: the hash of the tokens and of the lower-cased password.
    QByteArray PasswordProof(const QByteArray& password) const;
    void OnClientKey(const QByteArray& clientKey);
    void OnClientProof(const QByteArray& clientProof);
    void OnProviderFailed(const QString& reason);
    void HandleKeepAlive(const QByteArray& message);              // 0x25
    void HandleAccountLogonResult(const QByteArray& message);     // 0x3A
    void HandleAnnouncementReply(const QByteArray& message);      // 0x50
    void HandleKeyExchangeLogonReply(const QByteArray& message);  // 0x53
    void HandleKeyExchangeProofResult(const QByteArray& message); // 0x54

    // Chat events (BNCSChat.cpp).
    void HandleChatEvent(const ChatEvent& event); // 0x0F

    // Account services (BNCSAccount.cpp).
    struct PasswordChange {
        QByteArray username;
        QByteArray oldPassword;
        QByteArray newPassword;
    };
    void SendPasswordChange(const PasswordChange& change);        // 0x31
    void HandleProfile(const QByteArray& message);                // 0x26
    void HandlePasswordChangeResult(const QByteArray& message);   // 0x31
    void HandleAccountCreationResult(const QByteArray& message);  // 0x3D
    void HandleEmailRequest(const QByteArray& message);           // 0x59
    void HandleFriendsList(const QByteArray& message);            // 0x65

    // Clan invitations (BNCSClan.cpp).
    void HandleClanInviteResult(const QByteArray& message);       // 0x77
    void HandleClanInvitation(const QByteArray& message);         // 0x79

    // The realm logon on the chat connection, and the realm client's reports (BNCSRealm.cpp).
    void ForwardRealmReports();
    void HandleRealmLogonResult(const QByteArray& message);       // 0x3E
    void HandleRealmList(const QByteArray& message);              // 0x40

    QTcpSocket* m_chatSocket = nullptr;
    RealmClient* m_realm = nullptr;
    PacketBuilder m_out;
    QByteArray m_receiveBuffer;
    quint64 m_chatReads = 0;
    QByteArray m_lastProduct; // of the last user shown or joined
    // An event's name and text, kept between events so that one that no receiver kept is written
    // over by the next instead of being allocated anew.
    QByteArray m_eventName;
    QByteArray m_eventText;
    QByteArray m_socksReply;
    int m_socksReplyLeft = 0; // bytes of the proxy's reply still to be skipped after its first two
    // Bumped whenever a chat connection starts or ends, so that late continuations and provider
    // answers of an earlier connection do nothing.
    quint64 m_connection = 0;

    // Per-connection logon values.
    qint32 m_serverToken = 0;
    QByteArray m_logonSalt;
    QByteArray m_serverKey;
    quint64 m_proofConnection = 0; // the connection the provider is working for, 0 for none
    bool m_haveToken = false;        // this connection's announcement was answered
    bool m_loggedOn = false;         // this connection's account logon was accepted
    std::optional<PasswordChange> m_passwordChange; // to send instead of the logon of this connection

    LogonProofProvider* m_provider = nullptr;
    QPointer<LogonProofProvider> m_ownProvider;

    PendingClanInvitation m_ownInvitation;
    PendingClanInvitation* m_invitation = &m_ownInvitation;
};
