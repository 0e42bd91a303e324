/*
 * Plays the server side of a chat logon over a ScriptedChatServer. OnFrame answers each client
 * message by its id, using the accounts table, and JoinChannel sends the events a client sees on
 * entering a channel. State carries from one message to the next: the product read from 0x50
 * shapes that reply and the channel statstrings, and the name given in 0x53 is checked again at
 * 0x54. loggedOnAs gates channel joins, and once set it makes the server ignore account creation
 * and password change. Each new connection clears the logon, channel and key-exchange state but
 * keeps the accounts.
 */
#include "FakeBattleNet.h"

#include "client/HashData.h"
#include "packet/Conversions.h"
#include "packet/PacketBuilder.h"
#include "packet/MessageReader.h"

FakeBattleNet::FakeBattleNet(ScriptedChatServer* server) : m_server(server) {
    // Both callbacks capture this, so this object must outlive the server's use of them.
    server->onFrame = [this](const ReceivedFrame& frame) { OnFrame(frame); };
    server->onConnect = [this] {
        loggedOnAs.clear();
        channel.clear();
        m_war3.reset();
    };
}

void FakeBattleNet::AddAccount(const QByteArray& name, const QByteArray& password) {
    // The key and the hash both use lower-cased text, so a logon matches whatever case the name or
    // password is given in.
    accounts[name.toLower()] = Account{HashData(password.toLower()), {}, {}, false, {}, false};
}

void FakeBattleNet::AddWar3Account(const QByteArray& name, const QByteArray& password, const QByteArray& salt) {
    accounts[name.toLower()] = Account{HashData(password.toLower()), password, salt, false, {}, false};
}

QByteArray FakeBattleNet::ChatEvent(qint32 id, qint32 flags, qint32 ping, const QByteArray& name,
                                    const QByteArray& text) {
    // Six 32-bit fields (id, flags, ping, then three zeros), followed by the name and the text,
    // each ended by a NUL.
    return MakeDWORD(id) + MakeDWORD(flags) + MakeDWORD(ping) + MakeDWORD(0) + MakeDWORD(0) + MakeDWORD(0) +
           name + '\0' + text + '\0';
}

void FakeBattleNet::OnFrame(const ReceivedFrame& frame) {
    MessageReader in;
    in.Load(frame.body);
    switch (frame.id) {
    case 0x50: {
        // Body bytes 8..11 are taken as the product and reversed before being compared with
        // "WAR3".
        m_product = frame.body.mid(8, 4);
        std::reverse(m_product.begin(), m_product.end());
        if (keepAliveBeforeReply)
            m_server->Send(0x25, MakeDWORD(keepAliveValue));
        // The first field is 2 for "WAR3" and 0 for any other product, followed by the server
        // token; a "WAR3" reply gets 128 more bytes.
        QByteArray reply = MakeDWORD(m_product == "WAR3" ? 2 : 0) + MakeDWORD(serverToken) + MakeDWORD(0) +
                           QByteArray(8, '\x01') + "ver-IX86-1.mpq" + '\0' + "A=1 B=2 C=3 4 A=A+S" + '\0';
        if (m_product == "WAR3")
            reply += QByteArray(128, '\x5A');
        m_server->Send(0x50, reply);
        break;
    }
    case 0x3A: {
        const qint32 clientToken = in.ReadDWORD();
        const qint32 token = in.ReadDWORD();
        const QByteArray proof = in.ReadBytes(20);
        const QByteArray name = in.ReadNTString();
        const auto it = accounts.constFind(name.toLower());
        if (it == accounts.constEnd()) {
            m_server->Send(0x3A, MakeDWORD(1) + '\0');
            break;
        }
        // The proof must equal the hash of the client token, the server token and the stored
        // password hash. A wrong token or proof gets status 2, an unknown name status 1, and a
        // closed account status 6 with its reason.
        if (token != serverToken ||
            proof != HashData(MakeDWORD(clientToken) + MakeDWORD(serverToken) + it->passwordHash)) {
            m_server->Send(0x3A, MakeDWORD(2) + '\0');
            break;
        }
        if (it->closed) {
            m_server->Send(0x3A, MakeDWORD(6) + it->closedBecause + '\0');
            break;
        }
        // 0x59 goes out before the success reply, so the client sees it first.
        if (!it->hasEmail)
            m_server->Send(0x59, {});
        loggedOnAs = name;
        m_server->Send(0x3A, MakeDWORD(0) + '\0');
        break;
    }
    case 0x53: {
        // The 32-byte client key comes before the name. An unknown name gets status 1 and 64 zero
        // bytes.
        const QByteArray clientKey = in.ReadBytes(32);
        const QByteArray name = in.ReadNTString();
        const auto it = accounts.constFind(name.toLower());
        if (it == accounts.constEnd()) {
            m_server->Send(0x53, MakeDWORD(1) + QByteArray(64, '\0'));
            break;
        }
        // Kept for 0x54, whose proof is checked against this name.
        m_war3Name = name;
        // An account without a war3 password has no key exchange: the salt and key come back as
        // zeros, and 0x54 then accepts the stored password hash as proof.
        if (it->war3Password.isEmpty()) {
            m_war3.reset();
            m_server->Send(0x53, MakeDWORD(0) + QByteArray(64, '\0'));
            break;
        }
        m_war3.emplace(name, it->war3Password, it->salt);
        m_war3->ReceiveClientKey(clientKey);
        m_server->Send(0x53, MakeDWORD(0) + m_war3->Salt() + m_war3->ServerKey());
        break;
    }
    case 0x54: {
        const QByteArray proof = in.ReadBytes(20);
        const auto it = accounts.constFind(m_war3Name.toLower());
        const bool good = it != accounts.constEnd() &&
                          (m_war3 ? proof == m_war3->ExpectedClientProof() : proof == it->passwordHash);
        if (!good) {
            m_server->Send(0x54, MakeDWORD(2) + QByteArray(20, '\0') + '\0');
            break;
        }
        loggedOnAs = m_war3Name;
        m_server->Send(0x54, MakeDWORD(0) + (m_war3 ? m_war3->ServerProof() : QByteArray(20, '\0')) + '\0');
        break;
    }
    case 0x0C: {
        in.ReadDWORD();
        const QByteArray name = in.ReadNTString();
        // A join is allowed only after logon, and only for a channel that differs from the current
        // one ignoring case; asking for the current channel again sends nothing.
        if (!loggedOnAs.isEmpty() && name.toLower() != channel.toLower())
            JoinChannel(name);
        break;
    }
    case 0x0A:
        m_server->Send(0x0A, loggedOnAs + '\0' + "RATS 0 0 0 0 0 0 0 0 RATS" + '\0' + loggedOnAs + '\0');
        break;
    case 0x0E:
        // Only the text up to the first NUL is kept.
        chat.append(CutAtNull(frame.body));
        break;
    case 0x3D: {
        if (!loggedOnAs.isEmpty())
            break; // like the real servers: only before the logon, ignored after it
        const QByteArray hash = in.ReadBytes(20);
        const QByteArray name = in.ReadNTString();
        // A taken name gets status 4. Otherwise the account is stored with the client's hash and
        // the reply is 0.
        if (accounts.contains(name.toLower())) {
            m_server->Send(0x3D, MakeDWORD(4));
            break;
        }
        accounts[name.toLower()] = Account{hash, {}, {}, false, {}, false};
        m_server->Send(0x3D, MakeDWORD(0));
        break;
    }
    case 0x31: {
        if (!loggedOnAs.isEmpty())
            break;
        const qint32 clientToken = in.ReadDWORD();
        const qint32 token = in.ReadDWORD();
        const QByteArray oldProof = in.ReadBytes(20);
        const QByteArray newHash = in.ReadBytes(20);
        const QByteArray name = in.ReadNTString();
        auto it = accounts.find(name.toLower());
        // Success needs a known account, the right token, and a proof over the old hash. The reply
        // is 1 on success and 0 on failure, the opposite of the logon status codes.
        const bool good = it != accounts.end() && token == serverToken &&
                          oldProof == HashData(MakeDWORD(clientToken) + MakeDWORD(serverToken) + it->passwordHash);
        if (good)
            it->passwordHash = newHash;
        m_server->Send(0x31, MakeDWORD(good ? 1 : 0));
        break;
    }
    default:
        break;
    }
}

void FakeBattleNet::JoinChannel(const QByteArray& name) {
    channel = name;
    // m_product was reversed on arrival; reversing a copy restores the byte order the client sent,
    // which the statstring below uses.
    QByteArray product = m_product;
    std::reverse(product.begin(), product.end());
    const QByteArray ownStat = product + " 0 0 0 0 0 0 0 0 " + product;
    // Event 0x07 with the channel name comes first, then the bot itself, each preset user, an info
    // line, and event 0x09. All are framed and sent together in one SendRaw call.
    QByteArray burst = FakeBattleNet::ChatEvent(0x07, 0, 0, loggedOnAs, name);
    auto frame = [](const QByteArray& body) { return PacketBuilder::ChatFrame(0x0F, body); };
    QByteArray bytes = frame(burst);
    bytes += frame(ChatEvent(0x01, 0x12, 0, loggedOnAs, ownStat));
    for (const ChannelUser& user : channelUsers)
        bytes += frame(ChatEvent(0x01, user.flags, user.ping, user.name, user.statstring));
    bytes += frame(ChatEvent(0x12, 0, 0, {}, "Welcome to Battle.net!"));
    bytes += frame(ChatEvent(0x09, 0x02, 0, loggedOnAs, ownStat));
    m_server->SendRaw(bytes);
}
