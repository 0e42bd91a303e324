// A whole server stream into a real client: framing, dispatch, every message reader and handler.
// What the client reports must not depend on how the stream was cut into reads.
#include "FuzzSupport.h"

#include "client/BNCS.h"

#include <QStringList>

namespace {

class FedClient : public BNCS {
public:
    using BNCS::ReceiveChatData;
};

// The events that the stream raises, up to the first error (after which a client that could not
// follow the stream says so again at each read).
QStringList Events(const QByteArray& stream, qsizetype readSize) {
    FedClient client;
    QStringList events;
    bool failed = false;
    auto note = [&](const QString& what) {
        if (!failed)
            events.append(what);
    };
    auto text = [](const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex()); };
    QObject::connect(&client, &BNCS::SocketError, [&](const QString& why) {
        note(QStringLiteral("error ") + why);
        failed = true;
    });
    QObject::connect(&client, &BNCS::UserJoin, [&](const QByteArray& name, const QByteArray& product, qint32 ping, qint32 flags) {
        note(QStringLiteral("join %1 %2 %3 %4").arg(text(name), text(product)).arg(ping).arg(flags));
    });
    QObject::connect(&client, &BNCS::UserLeave, [&](const QByteArray& name) { note(QStringLiteral("leave ") + text(name)); });
    QObject::connect(&client, &BNCS::ReceivedText, [&](const QByteArray& name, const QByteArray& said, qint32, qint32) {
        note(QStringLiteral("talk %1 %2").arg(text(name), text(said)));
    });
    QObject::connect(&client, &BNCS::Info, [&](const QByteArray& info) { note(QStringLiteral("info ") + text(info)); });
    QObject::connect(&client, &BNCS::BNetError, [&](const QByteArray& error) { note(QStringLiteral("bnet ") + text(error)); });
    QObject::connect(&client, &BNCS::JoinedChannel, [&](const QByteArray& channel) { note(QStringLiteral("channel ") + text(channel)); });
    QObject::connect(&client, &BNCS::ShowProfile, [&](const QByteArray& a, const QByteArray& b, const QByteArray& c) {
        note(QStringLiteral("profile %1 %2 %3").arg(text(a), text(b), text(c)));
    });
    QObject::connect(&client, &BNCS::ClanRecvInvite, [&](const QByteArray& inviter, const QByteArray& clan) {
        note(QStringLiteral("invite %1 %2").arg(text(inviter), text(clan)));
    });
    for (qsizetype at = 0; at < stream.size(); at += readSize)
        client.ReceiveChatData(stream.mid(at, readSize));
    return events;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray stream(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList whole = Events(stream, qMax<qsizetype>(1, stream.size()));
    const qsizetype readSize = 1 + qsizetype(size % 7);
    REQUIRE(Events(stream, readSize) == whole);
    DeleteLeftovers();
    return 0;
}
