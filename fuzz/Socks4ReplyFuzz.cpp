// The SOCKS4 proxy's reply, however it arrives in pieces: it has exactly one outcome, the one its
// version and status bytes call for.
#include "FuzzSupport.h"

#include "client/BNCS.h"

namespace {

class FedClient : public BNCS {
public:
    using BNCS::ReceiveChatData;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    // The first byte cuts the reply into reads; the rest is what the proxy sends.
    const qsizetype readSize = 1 + data[0] % 8;
    const QByteArray reply(reinterpret_cast<const char*>(data) + 1, qsizetype(size) - 1);
    FedClient client;
    client.UseSOCKS4 = true;
    QList<QByteArray> outcomes;
    QObject::connect(&client, &BNCS::SOCKS4Response, [&](const QByteArray& text) { outcomes.append(text); });
    QObject::connect(&client, &BNCS::SocketError, [&](const QString& why, qint16) { outcomes.append("error " + why.toUtf8()); });
    qsizetype at = 0;
    for (; at < reply.size() && outcomes.isEmpty(); at += readSize)
        client.ReceiveChatData(reply.mid(at, readSize));
    if (reply.size() < 2) {
        REQUIRE(outcomes.isEmpty());
        return 0;
    }
    REQUIRE(outcomes.size() == 1);
    const auto version = quint8(reply[0]);
    const auto status = quint8(reply[1]);
    if (version != 0 && version != 4) {
        REQUIRE(outcomes[0].startsWith("error "));
        return 0;
    }
    switch (status) {
    case 90:
        REQUIRE(outcomes[0] == "SOCKS4 request granted!");
        REQUIRE(!client.UseSOCKS4);
        break;
    case 91: REQUIRE(outcomes[0] == "SOCKS4 request rejected!"); break;
    case 92: REQUIRE(outcomes[0] == "Request failed because client is not running identd!"); break;
    case 93:
        REQUIRE(outcomes[0] == "Request failed because client's identd could not confirm the user ID string in the request!");
        break;
    default: REQUIRE(outcomes[0].startsWith("error ")); break;
    }
    return 0;
}
