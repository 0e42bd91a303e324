#pragma once

#include "ScriptedChatServer.h"
#include "TestWar3Server.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <optional>

// Makes a scripted server answer like the chat servers operators run today: keep-alive before the
// announcement reply, 0x59 before every logon reply for accounts without an e-mail address, both logon
// forms with real checks, accounts created and changed by message, and a channel with users.
class FakeBattleNet {
public:
    struct Account {
        QByteArray passwordHash;   // the chat-service hash of the lower-cased password
        QByteArray war3Password;   // set for accounts with a key-exchange verifier
        QByteArray salt;
        bool hasEmail = false;
        QByteArray closedBecause; // set: the account is closed, and logons are refused with this
        bool closed = false;
    };
    struct ChannelUser {
        QByteArray name;
        QByteArray statstring;
        qint32 flags = 0;
        qint32 ping = 0;
    };

    explicit FakeBattleNet(ScriptedChatServer* server);

    // An account with the chat-service hash only (as message 0x3D makes them).
    void AddAccount(const QByteArray& name, const QByteArray& password);
    // An account with a key-exchange verifier for this salt.
    void AddWar3Account(const QByteArray& name, const QByteArray& password, const QByteArray& salt);

    static QByteArray ChatEvent(qint32 id, qint32 flags, qint32 ping, const QByteArray& name,
                                const QByteArray& text);

    QHash<QByteArray, Account> accounts; // by lower-cased name
    QList<ChannelUser> channelUsers;     // already in the channel the bot joins
    qint32 serverToken = 0x1234ABCD;
    qint32 keepAliveValue = 0x00BC614E;
    bool keepAliveBeforeReply = true;
    QByteArray loggedOnAs; // empty until a logon succeeds
    QByteArray channel;    // the channel joined
    QList<QByteArray> chat; // texts the client sent with 0x0E

private:
    void OnFrame(const ReceivedFrame& frame);
    void JoinChannel(const QByteArray& name);

    ScriptedChatServer* m_server;
    QByteArray m_product;
    QByteArray m_war3Name;
    std::optional<TestWar3Server> m_war3;
};
