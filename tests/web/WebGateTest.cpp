/*
 * Checks the gate's two decisions, HostAllowed and OwnOrigin, against tables of cases, with a
 * fresh gate for each row. A fixture builds each gate from a Listening setup over a BotHost rooted
 * in a temporary folder and a WebAccess. The port is then given through SetPort, after
 * construction. Each row runs under SCOPED_TRACE, so a failure names its case, and the header
 * under test is printed with it.
 */
#include "web/WebGate.h"
#include "bot/BotHost.h"
#include "web/WebAccess.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// The gate's decisions on the panel's own names, where loopback tests with a port the system
// picks cannot go: a Host without a port (the scheme's own, 80 or 443), TLS, addresses beyond
// this machine and IPv6.
namespace {

// One way the panel may listen: the address it binds, whether it speaks TLS, the port it is
// reached on, and the extra names it answers to, each with or without a port.
struct Listening {
    QHostAddress address;
    bool tls;
    quint16 port;
    QStringList hosts;
};

class WebGateTest : public ::testing::Test {
  protected:
    // The host is built on the folder's path, so folder must be declared before host, since
    // members are constructed in the order they are declared.
    WebGateTest() : host(folder.path()) {}

    // The port does not go in through Options: it is set afterwards, as for a panel whose port is
    // known only once it listens.
    std::unique_ptr<WebGate> Gate(const Listening& setup) {
        auto gate =
            std::make_unique<WebGate>(access, host, WebGate::Options{setup.address, setup.tls, setup.hosts});
        gate->SetPort(setup.port);
        return gate;
    }

    QTemporaryDir folder;
    BotHost host;
    WebAccess access;
};

// Setups the loopback tests cannot reach: the default ports of both schemes, an address beyond
// this machine, the IPv6 wildcard, and extra names, one of them with a port.
const Listening Plain80{QHostAddress::LocalHost, false, 80, {}};
const Listening Tls443{QHostAddress::LocalHost, true, 443, {}};
const Listening Beyond{QHostAddress("192.0.2.7"), false, 8080, {}};
const Listening EveryIPv6{QHostAddress::AnyIPv6, false, 8080, {}};
const Listening TlsNames{QHostAddress::LocalHost, true, 8443, {"panel.example", "Proxy.Example:8443"}};
const Listening PlainNames{QHostAddress::LocalHost, false, 8080, {"panel.example"}};

} // namespace

TEST_F(WebGateTest, TheHostMustNameThisPanel) {
    const QHostAddress here = QHostAddress::LocalHost;
    const struct {
        const char* what;
        const Listening& setup;
        QByteArray host;
        QHostAddress local;
        bool allowed;
    } cases[] = {
        {"no port: plain HTTP's", Plain80, "127.0.0.1", here, true},
        {"no port, a name", Plain80, "localhost", here, true},
        {"another port", Plain80, "127.0.0.1:443", here, false},
        {"spaces around", Plain80, " 127.0.0.1:80 ", here, true},
        {"a v4 address in brackets", Plain80, "[127.0.0.1]:80", here, false},
        {"a sign before the port", Plain80, "127.0.0.1:+80", here, false},
        {"a port too high", Plain80, "127.0.0.1:65616", here, false},
        {"no port: TLS's", Tls443, "127.0.0.1", here, true},
        {"plain HTTP's port under TLS", Tls443, "127.0.0.1:80", here, false},
        {"the address listened on", Beyond, "192.0.2.7:8080", QHostAddress("192.0.2.7"), true},
        {"another address of this machine", Beyond, "192.0.2.8:8080", QHostAddress("192.0.2.8"), false},
        {"loopback, whatever it listens on", Beyond, "[::1]:8080", QHostAddress("192.0.2.7"), true},
        {"on every address: the one it came to", EveryIPv6, "[2001:db8::5]:8080", QHostAddress("2001:db8::5"),
         true},
        {"on every address: another one", EveryIPv6, "[2001:db8::6]:8080", QHostAddress("2001:db8::5"),
         false},
        {"a name for any port, TLS's", TlsNames, "panel.example", here, true},
        {"a name for any port, another", TlsNames, "PANEL.example:1234", here, true},
        {"a name for one port, without it", TlsNames, "proxy.example", here, false},
        {"a name for one port, with it", TlsNames, "proxy.example:8443", here, true},
        {"a name under another", TlsNames, "panel.example.evil.example", here, false},
    };
    // A new gate per row keeps one row's setup from leaking into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Gate(c.setup)->HostAllowed(c.host, c.local), c.allowed) << c.host.constData();
    }
}

TEST_F(WebGateTest, TheOriginMustBeThisPanelsPage) {
    // An empty origin is expected to pass, while any origin given must equal the page's own
    // exactly: scheme in lower case, the host, the port and no path. https before a plain listener
    // is expected only for a name from the hosts list, as when a proxy speaks TLS to the browser.
    const struct {
        const char* what;
        const Listening& setup;
        QByteArray origin;
        QByteArray host;
        bool own;
    } cases[] = {
        {"none: not a browser's cross-site request", PlainNames, "", "127.0.0.1:8080", true},
        {"the page's own", PlainNames, "http://127.0.0.1:8080", "127.0.0.1:8080", true},
        {"with a path", PlainNames, "http://127.0.0.1:8080/", "127.0.0.1:8080", false},
        {"an opaque origin", PlainNames, "null", "127.0.0.1:8080", false},
        {"another letter case of the scheme", PlainNames, "HTTP://127.0.0.1:8080", "127.0.0.1:8080", false},
        {"TLS before a --web-host name", PlainNames, "https://Panel.Example", "Panel.Example", true},
        {"TLS before its own address", PlainNames, "https://127.0.0.1:8080", "127.0.0.1:8080", false},
        {"the page's own, under TLS", TlsNames, "https://127.0.0.1:8443", "127.0.0.1:8443", true},
        {"plain HTTP under TLS", TlsNames, "http://127.0.0.1:8443", "127.0.0.1:8443", false},
        {"plain HTTP before a name, under TLS", TlsNames, "http://panel.example", "panel.example", false},
    };
    // As above, a fresh gate for each row, and the origin is printed when a row fails.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Gate(c.setup)->OwnOrigin(c.origin, c.host), c.own) << c.origin.constData();
    }
}
