// A whole realm stream into a real realm client: its framing, dispatch and handlers. What the
// client reports must not depend on how the stream was cut into reads.
#include "FuzzSupport.h"

#include "client/RealmClient.h"

#include <QStringList>

namespace {

class FedClient : public RealmClient {
public:
    using RealmClient::ReceiveData;
};

// The events that the stream raises, up to the first error.
QStringList Events(const QByteArray& stream, qsizetype readSize) {
    FedClient client;
    QStringList events;
    bool failed = false;
    auto note = [&](const QString& what) {
        if (!failed)
            events.append(what);
    };
    auto hex = [](const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex()); };
    QObject::connect(&client, &RealmClient::SocketError, [&](qint16, const QString& why) {
        note(QStringLiteral("error ") + why);
        failed = true;
    });
    QObject::connect(&client, &RealmClient::RequestingCharacters, [&] { note(QStringLiteral("requesting")); });
    QObject::connect(&client, &RealmClient::CharacterListed, [&](const QByteArray& name) { note(QStringLiteral("char ") + hex(name)); });
    QObject::connect(&client, &RealmClient::CharacterCreated, [&] { note(QStringLiteral("created")); });
    QObject::connect(&client, &RealmClient::CharacterCreationFailed, [&](const QByteArray& why) { note(QStringLiteral("not created ") + hex(why)); });
    QObject::connect(&client, &RealmClient::CharacterLoggedOn, [&] { note(QStringLiteral("logged on")); });
    QObject::connect(&client, &RealmClient::CharacterLogonFailed, [&](const QByteArray& why) { note(QStringLiteral("login failed ") + hex(why)); });
    for (qsizetype at = 0; at < stream.size(); at += readSize)
        client.ReceiveData(stream.mid(at, readSize));
    return events;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray stream(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList whole = Events(stream, qMax<qsizetype>(1, stream.size()));
    REQUIRE(Events(stream, 1 + qsizetype(size % 5)) == whole);
    DeleteLeftovers();
    return 0;
}
