#pragma once

#include "ScriptedChatServer.h"
#include "Wait.h"

#include "client/BNCS.h"
#include "packet/Conversions.h"
#include "profiles/IniFile.h"

#include <gtest/gtest.h>

// A client set up as profile loading leaves it, pointed at a scripted server.
inline void SetUpTestBot(BNCS& client, const ScriptedChatServer& server, const QByteArray& username = "HalcyonBot",
                         const QByteArray& password = "Secret1") {
    client.Server = server.Address();
    client.Username = username;
    client.Password = password;
    client.Product = "STAR";
    client.Verbyte = "D3";
    client.Channel = "Op Halcyon";
    client.PingType = "Normal";
}

// A profile's logon settings pointed at a scripted server, as its setup would leave them; false when
// a key could not be written.
inline bool PointProfileAt(const QString& settings, const QByteArray& address,
                           const QByteArray& username = "HalcyonBot") {
    bool written = true;
    for (const auto& [key, value] : {std::pair<const char*, QByteArray>{"Server", address},
                                     {"Username", username},
                                     {"Password", "Secret1"},
                                     {"Product", "STAR"},
                                     {"Verbyte", "D3"},
                                     {"Channel", "Op Halcyon"}})
        written = WriteIniValue("Login", key, value, settings) && written;
    return written;
}

// The client answers a keep-alive at once and in order: once the answer is back, everything sent to
// the client before it has been handled, and whatever it was going to send has arrived.
inline void KeepAliveBarrier(ScriptedChatServer& server) {
    static qint32 next = 0x5A000000;
    const QByteArray value = MakeDWORD(++next);
    server.Send(0x25, value);
    ASSERT_TRUE(WaitUntil([&] {
        for (const ReceivedFrame& f : server.FramesWithId(0x25))
            if (f.body == value)
                return true;
        return false;
    }));
}

// A clan invitation as the server sends it, and the client's answer to it.
inline QByteArray ClanInvitationBody(qint32 cookie, qint32 tag, const QByteArray& clan, const QByteArray& inviter) {
    return MakeDWORD(cookie) + MakeDWORD(tag) + clan + '\0' + inviter + '\0';
}
inline QByteArray ClanAnswerBody(qint32 cookie, qint32 tag, const QByteArray& inviter, quint8 response) {
    return MakeDWORD(cookie) + MakeDWORD(tag) + inviter + '\0' + char(response);
}
