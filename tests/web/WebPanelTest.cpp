/*
 * Drives the web panel end to end over real sockets: a temporary profile folder, a scripted chat
 * server with a fake account, a BotHost with one loaded profile, and a WebPanel on a port the
 * system picks. Most requests are raw bytes built by hand and parsed into HttpReply, so headers,
 * limits and malformed input are tested byte for byte, while QWebSocket covers the live log.
 * SignIn must come before any change, as it fills the cookie and anti-forgery token that Call and
 * Change send. The panel runs on the test's thread, so every wait goes through WaitUntil, which
 * keeps the event loop turning.
 */
#include "support/TestBot.h"
#include "support/FakeBattleNet.h"
#include "support/LogTexts.h"
#include "support/ScriptedChatServer.h"
#include "support/Wait.h"

#include "bot/BotHost.h"
#include "bot/BotSlot.h"
#include "bot/ProfileLoader.h"
#include "commands/CommandProcessor.h"
#include "scripting/ScriptHost.h"
#include "scripting/SlotScripts.h"
#include "profiles/IniFile.h"
#include "profiles/ListFile.h"
#include "profiles/ProfileName.h"
#include "profiles/ProfileStore.h"
#include "web/WebAccess.h"
#include "web/WebPanel.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QNetworkRequest>
#include <QProcess>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <tuple>

namespace {

// A reply split at its first blank line: the status from the status line, the head with its header
// lines, and the body that follows.
struct HttpReply {
    int status = 0;
    QByteArray head;
    QByteArray body;

    // Gives the first header of that name, compared without letter case. An empty array means
    // none, which callers cannot tell from an empty value. Splitting on \n leaves a \r at the end
    // of each line, and trimmed() removes it together with the spaces after the colon.
    QByteArray Header(const QByteArray& name) const {
        for (const QByteArray& line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            // colon > 0 skips the status line, which has no colon, and any line that starts with
            // one.
            if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }
    // A body that is not a JSON object gives an empty object, so value() lookups on it give
    // undefined values instead of failing.
    QJsonObject Json() const { return QJsonDocument::fromJson(body).object(); }
    // Every value of a header that may come more than once (Set-Cookie).
    QList<QByteArray> Headers(const QByteArray& name) const {
        // Same scan as Header, but every match is kept in order, so a test can count how many
        // Set-Cookie lines came.
        QList<QByteArray> values;
        for (const QByteArray& line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                values.append(line.mid(colon + 1).trimmed());
        }
        return values;
    }
};

// The status is the second word of the first line, so "HTTP/1.1 413 Payload Too Large" gives 413.
// Nothing received gives status 0, which the tests read as dropped unanswered.
HttpReply ParseReply(const QByteArray& received) {
    HttpReply reply;
    // Without a blank line, end is -1: left(-1) then keeps the whole input as the head, and the
    // body stays empty.
    const qsizetype end = received.indexOf("\r\n\r\n");
    reply.head = received.left(end);
    reply.body = end < 0 ? QByteArray() : received.mid(end + 4);
    // The first line ends at its \r. A head without one is taken whole, as left(-1) again keeps
    // everything.
    const QList<QByteArray> statusLine = reply.head.left(reply.head.indexOf('\r')).split(' ');
    reply.status = statusLine.size() > 1 ? statusLine[1].toInt() : 0;
    return reply;
}

// One HTTP request over a real socket, as raw bytes, read until the server closes.
HttpReply Http(quint16 port, const QByteArray& request, const QHostAddress& to = QHostAddress::LocalHost) {
    // If the connection is not made within five seconds, the reply is empty, with status 0.
    QTcpSocket socket;
    socket.connectToHost(to, port);
    if (!socket.waitForConnected(5000))
        return {};
    socket.write(request);
    QByteArray received;
    // The panel answers one request a connection and then closes, so the close marks the end of
    // the answer. Bytes are gathered inside the wait and once more after it, for any that came
    // with the close. If the server never closes, what arrived within ten seconds is parsed.
    WaitUntil(
        [&] {
            received += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        10000);
    received += socket.readAll();
    return ParseReply(received);
}

// A request sent on a connection of its own that the test reads later: the answer may be held.
struct PendingRequest {
    // Nothing waits here: the connection is made and the bytes go out while the test's later
    // WaitUntil calls turn the event loop.
    PendingRequest(quint16 port, const QByteArray& request) {
        socket.connectToHost(QHostAddress::LocalHost, port);
        socket.write(request);
    }
    // Gathers what has come so far and tells whether the server has closed, which is how a held
    // answer shows it is done. Reply parses only what calls to this have gathered, so it must be
    // polled until true first.
    bool Answered() {
        received += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    }
    HttpReply Reply() const { return ParseReply(received); }

    QTcpSocket socket;
    QByteArray received;
};

// Connections that send nothing, or only part of a request.
std::unique_ptr<QTcpSocket> Connection(quint16 port, const QByteArray& bytes = {}) {
    // Never read: with no bytes it is a connection that says nothing, and with some it is a
    // request cut short, each taking one of the panel's places.
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, port);
    if (!bytes.isEmpty())
        socket->write(bytes);
    return socket;
}

// A free function over the owning pointer, so it serves directly as a predicate for all_of and
// count_if over the vectors of connections.
bool Closed(const std::unique_ptr<QTcpSocket>& socket) {
    return socket->state() == QAbstractSocket::UnconnectedState;
}

// The bot of one profile against a scripted server, with the panel in front of it, as
// halcyon-cli --web runs them.
class WebPanelTest : public ::testing::Test {
  protected:
    // net drives the scripted server, host keeps its profiles in the temporary folder, and
    // commands works on host. The members are declared in that order, so each is built after what
    // it uses.
    WebPanelTest() : net(&server), host(folder.path()), commands(host) {}

    // Each test starts with one profile, alpha, pointed at the scripted server under the fake
    // account, loaded as slot 1, which every path here names as /api/profiles/1. The token is set
    // before any panel starts. The limits set here are a base that single tests change before
    // StartPanel.
    void SetUp() override {
        net.AddAccount("AlphaBot", "Secret1");
        QString error;
        ASSERT_EQ(CreateProfile(folder.path(), "alpha", &error), "alpha") << error.toStdString();
        ASSERT_TRUE(PointProfileAt(SettingsFile(folder.path(), "alpha"), server.Address(), "AlphaBot"));
        ASSERT_EQ(LoadNewProfile(host, "alpha", &error), 1) << error.toStdString();
        access.SetToken(Token);
        // Two seconds of idleness and eight places: small enough that the tests on limits finish
        // quickly.
        options.limits.idleMs = 2000;
        options.limits.maxConnections = 8;
    }

    // Options must be set before this call. Tests that need other options reset the panel and call
    // this again.
    void StartPanel() {
        panel = std::make_unique<WebPanel>(host, access, options);
        QString error;
        ASSERT_TRUE(panel->Listen(&error)) << error.toStdString();
        // The panel listens on a port the system picks, so every request reads it back from here.
        port = panel->Port();
    }
    // Waits until the bot is in its channel, so that chat events sent by the scripted server reach
    // a bot that acts on them.
    void StartBot() {
        host.ConnectSlot(1, false);
        ASSERT_TRUE(WaitUntil([&] { return host.Slot(1)->status.state == SlotState::InChannel; }));
    }

    // The exact origin a page of this panel sends: scheme, address and port, with no path and no
    // trailing slash.
    QByteArray Origin() const { return "http://127.0.0.1:" + QByteArray::number(port); }
    QByteArray HostHeader() const { return "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n"; }
    // A whole sign-in request for use on sockets of the test's own, where Call cannot be used.
    // Content-Length counts bytes: {"token":" is 10, "} is 2, so the 48-character Token gives 60.
    QByteArray SignInRequest(const QByteArray& token) const {
        const QByteArray body = R"({"token":")" + token + R"("})";
        return "POST /api/signin HTTP/1.1\r\n" + HostHeader() +
               "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
               "\r\n\r\n" + body;
    }
    // Lines of the start-up log that hold the text, and whether each is red.
    QList<bool> StartupLines(const QString& text) const {
        // Slot 0's log holds the panel's start-up lines. A row's runs are joined to find the text,
        // and the row counts as red when its last run is red. The list gives both how many rows
        // matched and which were red, so {true} is one red row and {} none.
        const ActivityLog& log = host.Slot(0)->activityLog;
        QList<bool> red;
        for (int row = 0; row < log.rowCount(); ++row) {
            QString line;
            for (const ActivityLog::Run& run : log.RowRuns(row))
                line += run.text;
            if (line.contains(text))
                red.append(log.RowRuns(row).last().colour == LogColour::Red);
        }
        return red;
    }
    QSslConfiguration MakeTls() {
        const QString cert = folder.filePath("cert.pem"), key = folder.filePath("key.pem");
        QProcess openssl;
        openssl.start("openssl",
                      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                       "-days", "1", "-subj", "/CN=127.0.0.1", "-keyout", key, "-out", cert});
        EXPECT_TRUE(openssl.waitForFinished(30000) && openssl.exitCode() == 0)
            << openssl.readAllStandardError().constData();
        QSslConfiguration tls;
        EXPECT_EQ(LoadTlsIdentity(cert, key, &tls), QString());
        return tls;
    }

    // A request with the host header and, when given, the session's cookie and anti-forgery token.
    HttpReply Call(const QByteArray& method, const QByteArray& path, const QByteArray& body = {},
                   const QByteArray& extraHeaders = {}) {
        // Content-Type and Content-Length are added when there is a body, and always for POST, so
        // an empty POST says length 0. extraHeaders must end each line in CRLF.
        QByteArray request =
            method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
        // Empty until SignIn, so calls made before it go without a session.
        if (!cookie.isEmpty())
            request += "Cookie: " + cookie + "\r\n";
        request += extraHeaders;
        if (!body.isEmpty() || method == "POST")
            request +=
                "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
                "\r\n";
        // The blank line ends the head, and the body follows.
        return Http(port, request + "\r\n" + body);
    }
    // A change as this panel's page sends it: a compact JSON body, the anti-forgery token and the
    // panel's own Origin. It means nothing before SignIn has set csrf.
    HttpReply Change(const QByteArray& path, const QJsonObject& body) {
        return Call("POST", path, QJsonDocument(body).toJson(QJsonDocument::Compact),
                    "X-Halcyon-Csrf: " + csrf + "\r\nOrigin: " + Origin() + "\r\n");
    }
    // The cookie kept is the Set-Cookie value up to its first ';', name=value without attributes,
    // as a browser sends it back. The anti-forgery token comes only in the JSON body.
    void SignIn() {
        const HttpReply reply = Call("POST", "/api/signin", R"({"token":")" + Token + R"("})");
        ASSERT_EQ(reply.status, 200) << reply.head.constData();
        const QByteArray setCookie = reply.Header("Set-Cookie");
        cookie = setCookie.left(setCookie.indexOf(';'));
        csrf = reply.Json().value("csrf").toString().toLatin1();
        ASSERT_FALSE(csrf.isEmpty());
    }
    // Read straight from alpha's settings file on disk, so a test sees what was saved, not what
    // the bot holds in memory.
    QByteArray Setting(const char* key) const {
        return ReadIniValue("Settings", key, SettingsFile(folder.path(), "alpha"));
    }
    QString LogText() const { return LogTexts(host.Slot(1)->activityLog).join('\n'); }
    // A file that cannot be opened reads as empty, so a list never saved and an emptied list look
    // alike.
    QByteArray ListFileText(const char* name) const {
        QFile file(ProfileFile(folder.path(), "alpha", name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // 48 characters, given to the access in SetUp and sent by every sign-in that must succeed.
    static inline const QByteArray Token = "0123456789abcdef0123456789abcdef0123456789abcdef";
    QTemporaryDir folder;
    ScriptedChatServer server;
    FakeBattleNet net;
    BotHost host;
    CommandProcessor commands;
    WebAccess access;
    WebPanel::Options options;
    std::unique_ptr<WebPanel> panel;
    // Zero until StartPanel reads back the port the system picked.
    quint16 port = 0;
    QByteArray cookie;
    QByteArray csrf;
};

} // namespace

// Besides a wrong token, the right token from another site's Origin is refused with 403, and a
// session cookie under the panel's own name with a made-up value gets 401.
TEST_F(WebPanelTest, OnlyTheTokenSignsInAndWrongTokensAreSlowedDown) {
    StartPanel();
    EXPECT_EQ(Call("GET", "/api/profiles").status, 401) << "no session";
    EXPECT_EQ(Call("POST", "/api/signin", R"({"token":"wrong"})").status, 401);
    EXPECT_EQ(
        Call("POST", "/api/signin", R"({"token":")" + Token + R"("})", "Origin: http://evil.example\r\n")
            .status,
        403)
        << "a sign-in from another site's page";
    // The cookie's name carries the panel's port, which TwoPanelsOnOneHostKeepTheirOwnSessions
    // relies on.
    EXPECT_EQ(Call("GET", "/api/profiles", {},
                   "Cookie: halcyon_session_" + QByteArray::number(port) + "=made-up\r\n")
                  .status,
              401);

    SignIn();
    // A second sign-in is made only to read its Set-Cookie. The fixture keeps the first session's
    // cookie, and the 200 below shows that session still holds after this one.
    const HttpReply signIn = Call("POST", "/api/signin", R"({"token":")" + Token + R"("})");
    const QByteArray setCookie = signIn.Header("Set-Cookie");
    EXPECT_TRUE(setCookie.contains("; HttpOnly")) << setCookie.constData();
    EXPECT_TRUE(setCookie.contains("; SameSite=Strict")) << setCookie.constData();
    // The cookie is marked Secure only under TLS, as UnderTlsThePageAndTheCookieGoOverTlsOnly
    // checks from the other side.
    EXPECT_FALSE(setCookie.contains("Secure")) << "plain HTTP";
    EXPECT_FALSE(signIn.body.contains(Token)) << "the token never goes back to the browser";

    const HttpReply profiles = Call("GET", "/api/profiles");
    ASSERT_EQ(profiles.status, 200);
    // The bot has not been started here, so alpha is listed as offline.
    const QJsonObject alpha = profiles.Json().value("profiles").toArray().at(0).toObject();
    EXPECT_EQ(alpha.value("name").toString(), "alpha");
    EXPECT_EQ(alpha.value("state").toString(), "offline");
    // No secret of the profile reaches the page.
    EXPECT_FALSE(Call("GET", "/api/profiles/1").body.contains("Secret1"));
}

TEST_F(WebPanelTest, RequestsOutsideTheRulesAreRefused) {
    // Both limits are lowered to 4096 bytes so the oversize rows stay small.
    options.limits.maxBodyBytes = 4096;
    options.limits.maxHeadBytes = 4096;
    StartPanel();
    SignIn();
    const QByteArray input = R"({"text":"/master boss"})";
    // This port, as text, hides the fixture's port within the test, so the number is read through
    // this->port.
    const QByteArray port = QByteArray::number(this->port);
    // Each row is a whole request on a connection of its own, built by hand because Call and
    // Change would add the very headers a row must leave out. The rows cover the anti-forgery
    // checks, size limits, chunked bodies, path tricks and a profile not loaded.
    const struct {
        const char* what;
        QByteArray request;
        int status;
    } cases[] = {
        {"a change without the anti-forgery token",
         "POST /api/profiles/1/input HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nCookie: " + cookie +
             "\r\nContent-Length: " + QByteArray::number(input.size()) + "\r\n\r\n" + input,
         403},
        {"a wrong anti-forgery token",
         "POST /api/profiles/1/input HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nCookie: " + cookie +
             "\r\nX-Halcyon-Csrf: " + csrf.left(10) +
             "\r\nContent-Length: " + QByteArray::number(input.size()) + "\r\n\r\n" + input,
         403},
        {"a change from another site's page",
         "POST /api/profiles/1/input HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nCookie: " + cookie +
             "\r\nX-Halcyon-Csrf: " + csrf + "\r\nOrigin: http://evil.example\r\nContent-Length: " +
             QByteArray::number(input.size()) + "\r\n\r\n" + input,
         403},
        {"a body over the limit",
         "POST /api/profiles/1/input HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nCookie: " + cookie +
             "\r\nX-Halcyon-Csrf: " + csrf + "\r\nContent-Length: 1000000\r\n\r\n" + QByteArray(1000, 'x'),
         413},
        {"a head over the limit",
         "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nX-Filler: " + QByteArray(5000, 'x') + "\r\n\r\n",
         431},
        {"a chunked body",
         "POST /api/signin HTTP/1.1\r\nHost: 127.0.0.1:" + port +
             "\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
         411},
        {"a path up out of the page",
         "GET /../CMakeLists.txt HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\n\r\n", 404},
        {"an encoded path up",
         "GET /%2e%2e/%2e%2e/etc/passwd HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\n\r\n", 404},
        {"the resource file", "GET /web.qrc HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\n\r\n", 404},
        {"a page file by its folder", "GET /page/index.html HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\n\r\n",
         404},
        {"a double slash", "GET //etc/passwd HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\n\r\n", 404},
        {"a profile that is not loaded",
         "GET /api/profiles/2 HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nCookie: " + cookie + "\r\n\r\n",
         404},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Http(this->port, c.request).status, c.status);
    }
    // One request a connection: a second one sent along is never read, so it escapes no limit.
    const HttpReply two = Http(this->port, "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + port +
                                               "\r\n\r\nGET /panel.js HTTP/1.1\r\n"
                                               "Host: 127.0.0.1:" +
                                               port + "\r\nX-Filler: " + QByteArray(5000, 'x') + "\r\n\r\n");
    EXPECT_EQ(two.status, 200);
    EXPECT_FALSE(two.body.contains("HTTP/1.1")) << two.body.right(300).constData();
    // The rows that were refused all carried "/master boss"; an empty user database shows none of
    // them ran.
    EXPECT_TRUE(host.Slot(1)->userDatabase.isEmpty()) << "no refused change was made";
    // The same input with the token and Origin does run, and the user database then holds boss at
    // level 100.
    EXPECT_EQ(Change("/api/profiles/1/input", {{"text", "/master boss"}}).status, 200);
    EXPECT_EQ(host.Slot(1)->userDatabase.Entries(), TextList{"boss 100"});
    // The page and its files are served, each with a Content-Security-Policy header.
    for (const char* page : {"/", "/panel.js", "/panel.css", "/icon.svg"}) {
        const HttpReply reply = Call("GET", page);
        EXPECT_EQ(reply.status, 200) << page;
        EXPECT_FALSE(reply.Header("Content-Security-Policy").isEmpty()) << page;
    }
}

TEST_F(WebPanelTest, ListChangesAreSavedAndTheNextJoinFollowsThem) {
    StartPanel();
    StartBot();
    SignIn();
    // For each list kind: the JSON to add, the file it lands in, the line the file must then hold
    // (ending in CRLF), and the JSON to remove it.
    const struct {
        const char* kind;
        QJsonObject added;
        const char* file;
        QByteArray line;
        QJsonObject removed;
    } cases[] = {
        {"users",
         {{"entry", "bob"}, {"level", "50"}},
         ListFileName::Database,
         "bob 50\r\n",
         {{"entry", "bob"}}},
        {"banned", {{"entry", "griefer"}}, ListFileName::Banned, "griefer\r\n", {{"entry", "griefer"}}},
        {"tags", {{"entry", "[zz]"}}, ListFileName::TagBan, "[zz]\r\n", {{"entry", "[zz]"}}},
        {"phrases",
         {{"entry", "buy gold"}},
         ListFileName::Phraseban,
         "buy gold\r\n",
         {{"entry", "buy gold"}}},
        {"locked", {{"entry", "pest"}}, ListFileName::Locked, "pest\r\n", {{"entry", "pest"}}},
        {"safelist", {{"entry", "friend"}}, ListFileName::Safelist, "friend\r\n", {{"entry", "friend"}}},
    };
    // The file is read right after the add, so the change must be saved at once, not later. Each
    // entry is removed again, so every file ends empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const QByteArray path = QByteArray("/api/profiles/1/lists/") + c.kind;
        const HttpReply added = Change(path + "/add", c.added);
        ASSERT_EQ(added.status, 200) << added.body.constData();
        EXPECT_TRUE(added.Json().value("changed").toBool());
        EXPECT_EQ(ListFileText(c.file), c.line);
        const HttpReply listed = Call("GET", path);
        EXPECT_EQ(listed.Json().value("total").toInt(), 1) << listed.body.constData();
        EXPECT_EQ(Change(path + "/remove", c.removed).status, 200);
        EXPECT_EQ(ListFileText(c.file), "") << "removed and saved";
    }
    // Entries that a command line would split or that would add lines are refused.
    for (const char* entry : {"two words", "line\nbreak", ""})
        EXPECT_EQ(Change("/api/profiles/1/lists/tags/add", {{"entry", entry}}).status, 400) << entry;
    // A level that is not a number is refused too.
    EXPECT_EQ(Change("/api/profiles/1/lists/users/add", {{"entry", "ann"}, {"level", "lots"}}).status, 400);

    // A tag ban added in the panel bans the next user who joins with it.
    ASSERT_EQ(Change("/api/profiles/1/lists/tags/add", {{"entry", "[x]"}}).status, 200);
    EXPECT_EQ(ListFileText(ListFileName::TagBan), "[x]\r\n");
    // The scripted server sends a chat event for a user named bad[x]; the bot in its channel is
    // expected to ban that user with the reason Tagban.
    server.Send(0x0F, FakeBattleNet::ChatEvent(0x02, 0, 10, "bad[x]", "RATS 0 0 0 0 0 0 0 0 RATS"));
    EXPECT_TRUE(WaitUntil([&] { return net.chat.contains("/ban bad[x] Tagban"); }))
        << net.chat.join('|').constData();
}

TEST_F(WebPanelTest, TheInputLineRulesAndConnectionDoWhatTheConsoleDoes) {
    StartPanel();
    StartBot();
    SignIn();
    // Plain text from the input line goes to the channel, while text starting with // runs a
    // command locally, here a tag ban that lands in its list file.
    EXPECT_EQ(Change("/api/profiles/1/input", {{"text", "hello from the panel"}}).status, 200);
    EXPECT_TRUE(WaitUntil([&] { return net.chat.contains("hello from the panel"); }));
    EXPECT_EQ(Change("/api/profiles/1/input", {{"text", "//tagban <t>"}}).status, 200);
    EXPECT_EQ(ListFileText(ListFileName::TagBan), "<t>\r\n");

    // A rule set by name: floodban with "on" is saved as Flood Ban = True, and the answer's rules
    // show it on.
    const HttpReply rule = Change("/api/profiles/1/rule", {{"name", "floodban"}, {"value", "on"}});
    EXPECT_EQ(rule.status, 200);
    EXPECT_TRUE(rule.Json().value("rules").toObject().value("floodban").toBool());
    EXPECT_EQ(ReadIniValue("Settings", "Flood Ban", SettingsFile(folder.path(), "alpha")), "True");
    // pingban set to 350 comes back in the rules under the key pinglimit, so the route's name and
    // the answer's key differ.
    EXPECT_EQ(Change("/api/profiles/1/rule", {{"name", "pingban"}, {"value", "350"}})
                  .Json()
                  .value("rules")
                  .toObject()
                  .value("pinglimit")
                  .toInt(),
              350);
    // An unknown rule name is refused with 400.
    EXPECT_EQ(Change("/api/profiles/1/rule", {{"name", "nosuch"}, {"value", "on"}}).status, 400);
    EXPECT_EQ(Change("/api/profiles/1/trigger", {{"trigger", "#"}}).Json().value("trigger").toString(), "#");

    // The log is served with its colours as hex codes, and the yellow #ffff00 is expected among
    // them.
    const HttpReply log = Call("GET", "/api/profiles/1/log");
    EXPECT_TRUE(log.body.contains("Joined channel: ")) << log.body.left(2000).constData();
    EXPECT_TRUE(log.body.contains("#ffff00")) << "colours are kept";

    server.Send(0x0F, FakeBattleNet::ChatEvent(0x02, 0, 10, "Visitor", "RATS 0 0 0 0 0 0 0 0 RATS"));
    // Each poll is a new request to the roster route, until the user who joined shows in it.
    EXPECT_TRUE(WaitUntil([&] { return Call("GET", "/api/profiles/1/roster").body.contains("Visitor"); }));

    // The answer already gives the new state, offline, and the scripted server then sees its
    // connection close. Connect must make a second connection and bring the bot back into its
    // channel.
    EXPECT_EQ(Change("/api/profiles/1/disconnect", {}).Json().value("state").toString(), "offline");
    EXPECT_TRUE(server.WaitForClose());
    EXPECT_EQ(Change("/api/profiles/1/connect", {}).status, 200);
    EXPECT_TRUE(WaitUntil(
        [&] { return server.connections == 2 && host.Slot(1)->status.state == SlotState::InChannel; }));

    // A profile loaded later by a command is on the panel too.
    QString error;
    // beta only exists on disk until the //load command typed into slot 1's input loads it, and
    // the panel is expected to list it and serve its log without starting again.
    ASSERT_EQ(CreateProfile(folder.path(), "beta", &error), "beta") << error.toStdString();
    EXPECT_EQ(Change("/api/profiles/1/input", {{"text", "//load beta"}}).status, 200);
    EXPECT_EQ(Call("GET", "/api/profiles").Json().value("profiles").toArray().size(), 2);
    EXPECT_TRUE(Call("GET", "/api/profiles/2/log").body.contains("Loaded profile."));
}

TEST_F(WebPanelTest, TheLiveLogIsPushedToSignedInPagesOfThisPanelOnly) {
    // One live page at most, so the last row, a second page with a valid session and origin, is
    // refused.
    options.maxLiveClients = 1;
    StartPanel();
    StartBot();
    SignIn();
    const struct {
        const char* what;
        QByteArray cookie;
        QByteArray origin;
        bool opens;
    } cases[] = {
        {"no session", {}, Origin(), false},
        {"another site's page", cookie, "http://evil.example", false},
        {"no origin", cookie, {}, false},
        {"this panel's page", cookie, Origin(), true},
        {"one page more than the limit", cookie, Origin(), false},
    };
    QWebSocket page;
    QByteArray pushed;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QNetworkRequest request(QUrl("ws://127.0.0.1:" + QString::number(port) + "/api/live"));
        if (!c.cookie.isEmpty())
            request.setRawHeader("Cookie", c.cookie);
        if (!c.origin.isEmpty())
            request.setRawHeader("Origin", c.origin);
        // Only the row that opens uses page, which outlives the loop. Refused sockets are made on
        // the heap and deleted once closed. All share one handler that appends to pushed.
        auto* socket = c.opens ? &page : new QWebSocket;
        QObject::connect(socket, &QWebSocket::textMessageReceived,
                         [&](const QString& m) { pushed += m.toUtf8(); });
        socket->open(request);
        if (c.opens) {
            ASSERT_TRUE(WaitUntil([&] { return page.state() == QAbstractSocket::ConnectedState; }));
        } else {
            EXPECT_TRUE(WaitUntil([&] { return socket->state() == QAbstractSocket::UnconnectedState; }));
            EXPECT_NE(socket->state(), QAbstractSocket::ConnectedState);
            delete socket;
        }
    }
    ASSERT_TRUE(WaitUntil([&] { return panel->LiveClients() == 1; }));
    // A server message sent after the page opened is expected in pushed, keeping the colour of the
    // server's information.
    server.Send(0x0F, FakeBattleNet::ChatEvent(0x12, 0, 0, {}, "Pushed from the server"));
    ASSERT_TRUE(WaitUntil([&] { return pushed.contains("Pushed from the server"); })) << pushed.constData();
    EXPECT_TRUE(pushed.contains("\"#80c8ff\"")) << "the server's information keeps its colour";
    // The lines on opening and the pushed ones are numbered alike, so the page joins them.
    const qint64 last = Call("GET", "/api/profiles/1/log").Json().value("last").toInteger();
    const qsizetype at = pushed.indexOf("Pushed from the server");
    const qsizetype numberAt = pushed.lastIndexOf("\"n\":", at);
    ASSERT_GE(numberAt, 0) << pushed.constData();
    EXPECT_EQ(pushed.mid(numberAt + 4, pushed.indexOf(',', numberAt) - numberAt - 4).toLongLong(), last);
    EXPECT_TRUE(WaitUntil([&] { return pushed.contains("\"type\":\"profiles\""); })) << "and the status";

    // Signing out ends the session and its live page.
    EXPECT_EQ(Change("/api/signout", {}).status, 200);
    EXPECT_TRUE(WaitUntil([&] { return page.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(panel->LiveClients(), 0);
    EXPECT_EQ(Call("GET", "/api/profiles").status, 401);
}

TEST_F(WebPanelTest, APageThatDoesNotReadIsDroppedWhileTheBotGoesOn) {
    // Bytes the panel may hold unsent for one page. It is lowered to 64 KiB so the stalled page
    // passes it after a few rounds.
    options.maxUnsentBytes = 64 * 1024;
    StartPanel();
    StartBot();
    SignIn();
    // A WebSocket client that shakes hands, then reads nothing more.
    QTcpSocket stalled;
    // A read buffer of one byte makes the socket stop taking data once it holds a byte, so what
    // the panel sends backs up on its side.
    stalled.setReadBufferSize(1);
    stalled.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(stalled.waitForConnected(5000));
    // The upgrade is written by hand, with this panel's Origin and the session cookie, because a
    // QWebSocket would read what it is sent.
    stalled.write(
        "GET /api/live HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
        "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
        "Sec-WebSocket-Version: 13\r\nOrigin: " +
        Origin() + "\r\nCookie: " + cookie + "\r\n\r\n");
    ASSERT_TRUE(WaitUntil([&] { return panel->LiveClients() == 1; }));

    // Lines of a busy channel, until the page is so far behind that it is let go.
    const QString filler(1500, QLatin1Char('z'));
    // Up to 400 rounds of 200 lines of 1500 characters, about 300,000 characters a round, ending
    // as soon as the panel lets the page go. The 20 ms wait never succeeds and only turns the
    // event loop, so the panel can send and notice the backlog.
    for (int round = 0; round < 400 && panel->LiveClients() > 0; ++round) {
        for (int i = 0; i < 200; ++i)
            host.WriteLog(1, {{LogColour::White, filler}});
        WaitUntil([] { return false; }, 20);
    }
    EXPECT_EQ(panel->LiveClients(), 0);

    // The bot kept working all along.
    server.Send(0x0F, FakeBattleNet::ChatEvent(0x05, 0, 0, "Nobody", "?trigger"));
    ASSERT_EQ(Change("/api/profiles/1/lists/tags/add", {{"entry", "[late]"}}).status, 200);
    server.Send(0x0F, FakeBattleNet::ChatEvent(0x02, 0, 10, "x[late]", "RATS 0 0 0 0 0 0 0 0 RATS"));
    EXPECT_TRUE(WaitUntil([&] { return net.chat.contains("/ban x[late] Tagban"); }));
}

TEST_F(WebPanelTest, ConnectionsAreCountedAndIdleOnesDropped) {
    // Three places and 300 ms of idleness, so both limits show within a short wait.
    options.limits.maxConnections = 3;
    options.limits.idleMs = 300;
    StartPanel();
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < 3; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(idle.back()->waitForConnected(5000));
    }
    ASSERT_TRUE(WaitUntil([&] { return panel->OpenConnections() == 3; }));
    // One more takes the place of the oldest.
    idle.push_back(Connection(port));
    EXPECT_TRUE(WaitUntil([&] { return Closed(idle.front()); })) << "the oldest gave way";
    EXPECT_LE(panel->OpenConnections(), 3);
    // Connections that say nothing are let go.
    EXPECT_TRUE(WaitUntil([&] { return std::all_of(idle.begin(), idle.end(), Closed); }));
    EXPECT_TRUE(WaitUntil([&] { return panel->OpenConnections() == 0; }));
    // Once the idle ones are gone, there is a place again for a request.
    EXPECT_EQ(Call("GET", "/").status, 200) << "room again";
}

TEST_F(WebPanelTest, ARequestThatTricklesInIsCutOff) {
    // requestMs is a deadline for the whole request, shorter than idleMs. A byte every 50 ms keeps
    // the connection from going idle, but the head never ends, so it is cut at about 400 ms.
    options.limits.idleMs = 2000;
    options.limits.requestMs = 400;
    StartPanel();
    QTcpSocket slow;
    slow.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(slow.waitForConnected(5000));
    // A byte now and then keeps the connection from being idle, not from its deadline.
    QTimer trickle;
    // The timer writes while WaitUntil turns the event loop.
    QObject::connect(&trickle, &QTimer::timeout, [&] { slow.write("X"); });
    trickle.start(50);
    slow.write("GET / HTTP/1.1\r\nX-Slow: ");
    EXPECT_TRUE(WaitUntil([&] { return slow.state() == QAbstractSocket::UnconnectedState; }, 10000));
    EXPECT_TRUE(WaitUntil([&] { return panel->OpenConnections() == 0; }));
}

TEST_F(WebPanelTest, UnderTlsThePageAndTheCookieGoOverTlsOnly) {
    QSslConfiguration tls = MakeTls();
    // LoadTlsIdentity returns an error text, empty on success. A key given as both parts, or a
    // certificate given as both, must fail, and the right pair is loaded last into the same
    // object.
    const QString cert = folder.filePath("cert.pem"), key = folder.filePath("key.pem");
    EXPECT_FALSE(LoadTlsIdentity(key, key, &tls).isEmpty()) << "a key is no certificate";
    EXPECT_FALSE(LoadTlsIdentity(cert, cert, &tls).isEmpty()) << "a certificate is no key";
    ASSERT_EQ(LoadTlsIdentity(cert, key, &tls), QString());
    options.tls = tls;
    StartPanel();
    EXPECT_TRUE(panel->Url().startsWith("https://127.0.0.1:"));

    // The certificate is self-signed, so the client verifies nothing. An empty result means the
    // handshake did not finish within ten seconds.
    auto call = [&](const QByteArray& request) {
        QSslSocket socket;
        socket.setPeerVerifyMode(QSslSocket::VerifyNone);
        socket.connectToHostEncrypted("127.0.0.1", port);
        QByteArray received;
        // The server runs on this thread: wait in the event loop, not in the socket.
        if (!WaitUntil([&] { return socket.isEncrypted(); }, 10000))
            return received;
        socket.write(request);
        WaitUntil(
            [&] {
                received += socket.readAll();
                return socket.state() == QAbstractSocket::UnconnectedState;
            },
            10000);
        return received + socket.readAll();
    };
    // Each call is a TLS connection of its own; the reply stays raw bytes, so the status is read
    // by its prefix.
    EXPECT_TRUE(call("GET / HTTP/1.1\r\n" + HostHeader() + "\r\n").startsWith("HTTP/1.1 200"));
    const QByteArray signIn = call(SignInRequest(Token));
    EXPECT_TRUE(signIn.startsWith("HTTP/1.1 200")) << signIn.constData();
    // Under TLS the cookie is marked Secure, and the answer carries Strict-Transport-Security.
    EXPECT_TRUE(signIn.contains("; Secure")) << signIn.constData();
    EXPECT_TRUE(signIn.contains("Strict-Transport-Security")) << signIn.constData();
    // Plain HTTP on the TLS port gets no page.
    EXPECT_FALSE(Http(port, "GET / HTTP/1.1\r\n" + HostHeader() + "\r\n").head.contains("200"));

    // The live log over TLS, for the page of this panel's https origin.
    const qsizetype cookieAt = signIn.indexOf("halcyon_session_" + QByteArray::number(port) + "=");
    const QByteArray session = signIn.mid(cookieAt, signIn.indexOf(';', cookieAt) - cookieAt);
    QWebSocket page;
    // The self-signed certificate's errors are ignored for this socket alone.
    QObject::connect(&page, &QWebSocket::sslErrors, &page, [&] { page.ignoreSslErrors(); });
    QByteArray pushed;
    QObject::connect(&page, &QWebSocket::textMessageReceived, [&](const QString& m) { pushed += m.toUtf8(); });
    QNetworkRequest request(QUrl("wss://127.0.0.1:" + QString::number(port) + "/api/live"));
    request.setRawHeader("Cookie", session);
    // An https origin, as a page loaded over TLS sends, which the live log must accept.
    request.setRawHeader("Origin", "https://127.0.0.1:" + QByteArray::number(port));
    page.open(request);
    ASSERT_TRUE(WaitUntil([&] { return panel->LiveClients() == 1; }));
    host.WriteLog(1, {{LogColour::Green, "A line over TLS"}});
    EXPECT_TRUE(WaitUntil([&] { return pushed.contains("A line over TLS"); })) << pushed.constData();
}

// Behind an SSH tunnel every client is 127.0.0.1: connections that send nothing give way to new
// ones, oldest first, so they cannot keep a signed-in page out.
TEST_F(WebPanelTest, HundredsOfIdleConnectionsDoNotKeepASignedInPageOut) {
    options.limits = WebListener::Limits{}; // 64 places, and idle ones kept for longer than the test
    // The default limits are used here, so the number of places is read from them rather than
    // written in.
    const int places = options.limits.maxConnections;
    StartPanel();
    SignIn();
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    // Ten rounds of thirty silent connections, 300 in all. While no more than places are open,
    // each must count. Beyond that exactly opened minus places must be closed, e.g. 90 - 64 = 26
    // after the third round. After each round a signed-in request must still get 200.
    for (int round = 0; round < 10; ++round) {
        for (int i = 0; i < 30; ++i)
            idle.push_back(Connection(port));
        // Each one over the limit took the place of the oldest.
        const qsizetype opened = qsizetype(idle.size());
        ASSERT_TRUE(WaitUntil(
            [&] {
                return opened <= places ? panel->OpenConnections() == opened
                                        : std::count_if(idle.begin(), idle.end(), Closed) == opened - places;
            },
            20000))
            << "round " << round << ": " << panel->OpenConnections() << " open";
        const HttpReply reply = Call("GET", "/api/profiles");
        ASSERT_EQ(reply.status, 200) << "round " << round;
    }
    // A change still works after all 300, and the oldest silent connections are gone while the
    // newest stay.
    EXPECT_EQ(Change("/api/profiles/1/input", {{"text", "//ver"}}).status, 200);
    EXPECT_TRUE(Closed(idle.front()));
    EXPECT_FALSE(Closed(idle.back())) << "the newest keep their places";
    EXPECT_LE(panel->OpenConnections(), places);
}

// Only a connection whose request is in whole keeps its place: a head that never ends and a body
// that trickles in give way, in the order they came.
TEST_F(WebPanelTest, ConnectionsWithoutAWholeRequestGiveWayOldestFirst) {
    // Three places, and a minute of idleness, so that only new arrivals free a place. The three
    // connections start a body cut short, a head with no blank line, and nothing at all, in that
    // order.
    options.limits.maxConnections = 3;
    options.limits.idleMs = 60000;
    StartPanel();
    std::vector<std::unique_ptr<QTcpSocket>> waiting;
    const QByteArray starts[] = {
        "POST /api/signin HTTP/1.1\r\n" + HostHeader() + "Content-Length: 100\r\n\r\n{\"tok",
        "GET / HTTP/1.1\r\n" + HostHeader(),
        {},
    };
    for (const QByteArray& start : starts) {
        waiting.push_back(Connection(port, start));
        ASSERT_TRUE(WaitUntil([&] { return panel->OpenConnections() == int(waiting.size()); }));
    }
    // Each request from Call needs a place and takes that of the oldest waiting connection, while
    // the later ones stay open. A fresh silent connection then fills every place again. It is
    // newer than those still waiting, so the next request pushes out the next one in line.
    for (size_t i = 0; i < std::size(starts); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Call("GET", "/").status, 200);
        EXPECT_TRUE(WaitUntil([&] { return Closed(waiting[i]); }));
        for (size_t later = i + 1; later < waiting.size(); ++later)
            EXPECT_FALSE(Closed(waiting[later]));
        // Every place taken again.
        waiting.push_back(Connection(port));
        ASSERT_TRUE(WaitUntil([&] { return panel->OpenConnections() == 3; }));
    }
}

// The token of every sign-in is read: the right one signs in at once; a wrong one is answered
// later the more wrong ones came from its address, and the log tells of them once in a while.
TEST_F(WebPanelTest, WrongTokensAreAnsweredLateAndTheRightOneAtOnce) {
    // A minute of idleness, so held answers are not cut off for going quiet.
    options.limits.idleMs = 60000;
    StartPanel();
    // Several wrong tokens at once, as a loop behind a tunnel sends them.
    std::vector<std::unique_ptr<PendingRequest>> wrong;
    for (int i = 0; i < 5; ++i)
        wrong.push_back(
            std::make_unique<PendingRequest>(port, SignInRequest("wrong" + QByteArray::number(i))));
    auto answered = [&] {
        return std::count_if(wrong.begin(), wrong.end(), [](auto& r) { return r->Answered(); });
    };
    ASSERT_TRUE(WaitUntil([&] { return answered() + panel->HeldAnswers() == 5; })) << "each one's token read";
    // The right token still signs in at once while the wrong ones are held.
    SignIn();
    EXPECT_EQ(Call("GET", "/api/profiles").status, 200);
    // The fifth waits longest: it is still held after the sign-in.
    EXPECT_LT(answered(), 5);
    // Every held answer ends as a 401 with the error text, with up to 20 seconds for each.
    for (const auto& request : wrong) {
        EXPECT_TRUE(WaitUntil([&] { return request->Answered(); }, 20000));
        EXPECT_EQ(request->Reply().status, 401);
        EXPECT_EQ(request->Reply().Json().value("error").toString(), "That token is not right.");
    }
    EXPECT_TRUE(WaitUntil([&] { return panel->HeldAnswers() == 0; }));
    // One red line in the start-up log for all five wrong tokens.
    EXPECT_EQ(StartupLines("wrong sign-in token"), QList<bool>{true}) << "one red line for them all";
}

// Held answers are capped, and they are the first to give their places to new connections.
TEST_F(WebPanelTest, HeldAnswersAreCappedAndGiveWayFirst) {
    options.limits.idleMs = 60000;
    // At most two held answers. Eight wrong tokens noted for this address before the panel starts
    // make the waits long.
    options.maxHeldAnswers = 2;
    // Enough wrong tokens lately that the answers wait long.
    for (int i = 0; i < 8; ++i)
        access.NoteWrongToken(QHostAddress::LocalHost, 0);
    StartPanel();
    std::vector<std::unique_ptr<PendingRequest>> wrong;
    for (int i = 0; i < 2; ++i) {
        wrong.push_back(std::make_unique<PendingRequest>(port, SignInRequest("wrong")));
        ASSERT_TRUE(WaitUntil([&] { return panel->HeldAnswers() == i + 1; }));
    }
    // A third wrong sign-in beyond the cap is answered at once with 401, while the two held ones
    // stay held.
    PendingRequest beyondTheCap(port, SignInRequest("wrong"));
    ASSERT_TRUE(WaitUntil([&] { return beyondTheCap.Answered(); }));
    EXPECT_EQ(beyondTheCap.Reply().status, 401);
    EXPECT_EQ(panel->HeldAnswers(), 2);
    for (const auto& request : wrong)
        EXPECT_FALSE(request->Answered());
    // The panel is destroyed and started again with new options; the access object is kept.
    panel.reset();

    // Every place taken: a connection that sent nothing and two held answers.
    options.limits.maxConnections = 3;
    options.maxHeldAnswers = 32;
    StartPanel();
    const auto quiet = Connection(port);
    ASSERT_TRUE(WaitUntil([&] { return panel->OpenConnections() == 1; }));
    // Clearing drops the first panel's pending sockets before new ones are made.
    wrong.clear();
    for (int i = 0; i < 2; ++i) {
        wrong.push_back(std::make_unique<PendingRequest>(port, SignInRequest("wrong")));
        ASSERT_TRUE(WaitUntil([&] { return panel->HeldAnswers() == i + 1; }));
    }
    // SignIn needs a fourth place. The oldest held answer gives up its place before the quiet
    // connection, though that one is older, and its socket is closed with no reply, hence status
    // 0.
    SignIn();
    EXPECT_TRUE(WaitUntil([&] { return wrong[0]->Answered(); }));
    EXPECT_EQ(wrong[0]->Reply().status, 0) << "dropped unanswered";
    EXPECT_FALSE(wrong[1]->Answered());
    EXPECT_FALSE(Closed(quiet)) << "older, but still waiting for its request";
    std::vector<std::unique_ptr<QTcpSocket>> later;
    // Fills the places to three again with another silent connection.
    auto fill = [&] {
        later.push_back(Connection(port));
        return WaitUntil([&] { return panel->OpenConnections() == 3; });
    };
    ASSERT_TRUE(fill());
    // The next request pushes out the second held answer. Only after both held answers are gone
    // does quiet, the oldest without a request, give way, while the later connections keep their
    // places.
    EXPECT_EQ(Call("GET", "/api/profiles").status, 200);
    EXPECT_TRUE(WaitUntil([&] { return wrong[1]->Answered(); }));
    EXPECT_EQ(wrong[1]->Reply().status, 0);
    EXPECT_FALSE(Closed(quiet));
    ASSERT_TRUE(fill());
    EXPECT_EQ(Call("GET", "/api/profiles").status, 200);
    EXPECT_TRUE(WaitUntil([&] { return Closed(quiet); })) << "then the oldest without a request";
    EXPECT_FALSE(Closed(later.front()));
}

// A page on another name that resolves to this machine (DNS rebinding) meets an Origin equal to
// its Host: only the panel's own names are answered, for every request.
TEST_F(WebPanelTest, OnlyThePanelsOwnHostNamesAreAnswered) {
    // One name without a port, which matches any port, and one only with port 8443. Names are
    // compared without letter case, as the upper-case rows show.
    options.hosts = {"Panel.Example", "proxy.example:8443"};
    StartPanel();
    StartBot();
    SignIn();
    const QByteArray p = QByteArray::number(port);
    const struct {
        QByteArray host;
        int status;
    } cases[] = {
        {"127.0.0.1:" + p, 200},
        {"localhost:" + p, 200},
        {"LocalHost:" + p, 200},
        {"[::1]:" + p, 200},
        {"panel.example", 200},
        {"PANEL.EXAMPLE:" + p, 200},
        {"panel.example:1234", 200},
        {"proxy.example:8443", 200},
        {"proxy.example", 421},
        {"proxy.example:" + p, 421},
        {"evil.example:" + p, 421},
        {"localhost.evil.example:" + p, 421},
        {"panel.example.evil.example", 421},
        {"127.0.0.1", 421},
        {"127.0.0.1:" + QByteArray::number(port == 65535 ? 1 : port + 1), 421},
        {"127.0.0.2:" + p, 421},
        {"[::1]", 421},
        {"::1:" + p, 421},
        {"127.0.0.1:" + p + ", evil.example", 421},
        {"127.0.0.1:0" + p, 421},
        {"", 421},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host.constData());
        const QByteArray hostLine = c.host.isEmpty() ? QByteArray() : "Host: " + c.host + "\r\n";
        const HttpReply reply =
            Http(port, "GET /api/profiles HTTP/1.1\r\n" + hostLine + "Cookie: " + cookie + "\r\n\r\n");
        EXPECT_EQ(reply.status, c.status);
        // A refused Host gets a plain-text body that names the option for adding a name.
        if (c.status == 421) {
            EXPECT_TRUE(reply.Header("Content-Type").startsWith("text/plain"));
            EXPECT_TRUE(reply.body.contains("--web-host NAME")) << reply.body.constData();
        }
    }

    // The rebinding page's own sign-in, change and live log, each with a matching Origin.
    const QByteArray evil = "evil.example:" + p;
    const QByteArray origin = "Origin: http://" + evil + "\r\n";
    const QByteArray body = R"({"token":")" + Token + R"("})";
    EXPECT_EQ(Http(port, "POST /api/signin HTTP/1.1\r\nHost: " + evil + "\r\n" + origin +
                             "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body)
                  .status,
              421);
    const QByteArray text = R"({"text":"rebound"})";
    EXPECT_EQ(Http(port, "POST /api/profiles/1/input HTTP/1.1\r\nHost: " + evil + "\r\n" + origin +
                             "Cookie: " + cookie + "\r\nX-Halcyon-Csrf: " + csrf +
                             "\r\nContent-Length: " + QByteArray::number(text.size()) + "\r\n\r\n" + text)
                  .status,
              421);
    EXPECT_EQ(
        Http(port, "GET /api/live HTTP/1.1\r\nHost: " + evil + "\r\n" + origin + "Cookie: " + cookie +
                       "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                       "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n")
            .status,
        421);
    EXPECT_EQ(panel->LiveClients(), 0);
    // The panel's own page still changes things, and the rebound text never reached the channel.
    EXPECT_EQ(Change("/api/profiles/1/input", {{"text", "from the panel's own page"}}).status, 200);
    EXPECT_TRUE(WaitUntil([&] { return net.chat.contains("from the panel's own page"); }));
    EXPECT_FALSE(net.chat.contains("rebound"));

    // A reverse proxy under a name of --web-host may speak TLS to the browser; no other name may.
    for (const auto& [host, origin, status] :
         {std::tuple<QByteArray, QByteArray, int>{"panel.example", "https://panel.example", 200},
          {"panel.example", "https://evil.example", 403},
          {"127.0.0.1:" + p, "https://127.0.0.1:" + p, 403}}) {
        SCOPED_TRACE(origin.constData());
        const QByteArray said = R"({"text":"through the proxy"})";
        EXPECT_EQ(Http(port, "POST /api/profiles/1/input HTTP/1.1\r\nHost: " + host + "\r\nOrigin: " + origin +
                                 "\r\nCookie: " + cookie + "\r\nX-Halcyon-Csrf: " + csrf +
                                 "\r\nContent-Length: " + QByteArray::number(said.size()) + "\r\n\r\n" + said)
                      .status,
                  status);
    }
}

// On a wildcard address the panel is the address each connection came to.
TEST_F(WebPanelTest, OnAWildcardAddressTheConnectionsOwnAddressIsTheHost) {
    options.address = QHostAddress(QHostAddress::AnyIPv4);
    StartPanel();
    const QHostAddress second("127.0.0.2");
    const QByteArray p = QByteArray::number(port);
    const struct {
        QByteArray host;
        int status;
    } cases[] = {
        {"127.0.0.2:" + p, 200},
        {"localhost:" + p, 200},
        {"127.0.0.3:" + p, 421},
        {"0.0.0.0:" + p, 200}, // the address that the start-up log names
        {"127.0.0.2:" + QByteArray::number(port == 65535 ? 1 : port + 1), 421},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host.constData());
        EXPECT_EQ(Http(port, "GET / HTTP/1.1\r\nHost: " + c.host + "\r\n\r\n", second).status, c.status);
    }
}

// Two panels on one host: a browser sends each the cookies of both, and neither signs the other out.
TEST_F(WebPanelTest, TwoPanelsOnOneHostKeepTheirOwnSessions) {
    StartPanel();
    // A second panel with its own access but the same token and options, on another port the
    // system picks.
    WebAccess otherAccess;
    otherAccess.SetToken(Token);
    WebPanel other(host, otherAccess, options);
    QString error;
    ASSERT_TRUE(other.Listen(&error)) << error.toStdString();
    const quint16 ports[] = {port, other.Port()};

    QMap<QByteArray, QByteArray> jar; // a browser keeps cookies by host and name, whatever the port
    // Every cookie in the jar goes to either panel, as a browser sends them for one host. Only the
    // first Set-Cookie of a reply is kept.
    auto send = [&](quint16 to, const QByteArray& method, const QByteArray& path, const QByteArray& body,
                    const QByteArray& headers = {}) {
        QByteArray cookies;
        for (auto it = jar.cbegin(); it != jar.cend(); ++it)
            cookies += (cookies.isEmpty() ? "" : "; ") + it.key() + '=' + it.value();
        const HttpReply reply =
            Http(to, method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(to) +
                         "\r\nCookie: " + cookies + "\r\n" + headers +
                         "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        const QByteArray set = reply.Header("Set-Cookie");
        const qsizetype equals = set.indexOf('=');
        // The value runs from after '=' to the first ';', so "name=abc; HttpOnly" stores abc under
        // name.
        if (equals > 0)
            jar[set.left(equals)] = set.mid(equals + 1, set.indexOf(';') - equals - 1);
        return reply;
    };
    QByteArray csrfs[2];
    for (int i = 0; i < 2; ++i) {
        const HttpReply reply = send(ports[i], "POST", "/api/signin", R"({"token":")" + Token + R"("})");
        ASSERT_EQ(reply.status, 200);
        // The cookie's name carries its panel's port, so the two sessions sit side by side in the
        // jar rather than one overwriting the other.
        EXPECT_TRUE(
            reply.Header("Set-Cookie").startsWith("halcyon_session_" + QByteArray::number(ports[i]) + "="))
            << reply.Header("Set-Cookie").constData();
        csrfs[i] = reply.Json().value("csrf").toString().toLatin1();
    }
    for (const quint16 to : ports)
        EXPECT_EQ(send(to, "GET", "/api/profiles", {}).status, 200) << to;
    // Signing out of one leaves the other signed in.
    EXPECT_EQ(send(ports[1], "POST", "/api/signout", "{}",
                   "X-Halcyon-Csrf: " + csrfs[1] + "\r\nContent-Type: application/json\r\n")
                  .status,
              200);
    EXPECT_EQ(send(ports[1], "GET", "/api/profiles", {}).status, 401);
    EXPECT_EQ(send(ports[0], "GET", "/api/profiles", {}).status, 200);
}

// Without TLS on an address beyond this machine, the token and the session cross the network in
// clear: the start-up log says so in one red line.
TEST_F(WebPanelTest, ServingBeyondLoopbackWithoutTlsIsToldInRed) {
    const QSslConfiguration tls = MakeTls();
    const struct {
        const char* what;
        QHostAddress address;
        bool tls;
        QList<bool> lines;
    } cases[] = {
        {"loopback", QHostAddress::LocalHost, false, {}},
        {"another loopback address", QHostAddress("127.0.0.2"), false, {}},
        {"every address, without TLS", QHostAddress::AnyIPv4, false, {true}},
        {"every address, with TLS", QHostAddress::AnyIPv4, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is cleared for each case, so that only the lines of this panel's start are
        // counted.
        host.Slot(0)->activityLog.Clear();
        options.address = c.address;
        options.tls = c.tls ? std::optional(tls) : std::nullopt;
        StartPanel();
        EXPECT_EQ(StartupLines("cross the network in clear"), c.lines);
        // Reset so the next case can listen with other options.
        panel.reset();
    }
}

// Connect on a bot that is online does what the "connect" command does: nothing is dropped.
TEST_F(WebPanelTest, ConnectOnAConnectedBotLeavesItConnected) {
    StartPanel();
    StartBot();
    SignIn();
    // Connect on a bot already in its channel answers 200 with the state inchannel, and the
    // command's reply says it is already connected.
    const HttpReply reply = Change("/api/profiles/1/connect", {});
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.Json().value("state").toString(), "inchannel");
    EXPECT_TRUE(LogTexts(host.Slot(1)->activityLog)
                    .join('\n')
                    .contains("Local reply: That profile is already connected!"));
    // The same connection goes on: what the server sends next arrives on it.
    server.Send(0x0F, FakeBattleNet::ChatEvent(0x12, 0, 0, {}, "Still here"));
    EXPECT_TRUE(WaitUntil([&] { return Call("GET", "/api/profiles/1/log").body.contains("Still here"); }));
    // Still one connection to the scripted server: connect neither dropped it nor opened another.
    EXPECT_EQ(server.connections, 1);
    EXPECT_EQ(host.Slot(1)->status.state, SlotState::InChannel);
}

// The session outlives a restart of the browser for as long as it may go unused, its cookie is
// sent again once it is old enough, and signing out ends both.
TEST_F(WebPanelTest, TheSessionCookieLastsAWeekIsRenewedOnUseAndEndsAtSignOut) {
    // Max-Age of a week: 7 * 24 * 3600 = 604800 seconds.
    const QByteArray week = "; Max-Age=" + QByteArray::number(7 * 24 * 3600);
    // The cookie is sent again only once it is older than 1.5 seconds.
    options.cookieRenewMs = 1500;
    StartPanel();
    const HttpReply signIn = Call("POST", "/api/signin", R"({"token":")" + Token + R"("})");
    EXPECT_TRUE(signIn.Header("Set-Cookie").contains(week)) << signIn.Header("Set-Cookie").constData();
    SignIn();
    // A request right after SignIn, with the cookie still fresh, gets no Set-Cookie.
    EXPECT_TRUE(Call("GET", "/api/profiles").Headers("Set-Cookie").isEmpty())
        << "a fresh cookie is not sent again";

    // Used again once the cookie is old enough: the same session, with a fresh expiry.
    HttpReply renewed;
    // Polls with requests for up to ten seconds until one comes back with a Set-Cookie, once the
    // cookie is old enough.
    ASSERT_TRUE(WaitUntil(
        [&] {
            renewed = Call("GET", "/api/profiles");
            return !renewed.Headers("Set-Cookie").isEmpty();
        },
        10000));
    EXPECT_EQ(renewed.status, 200);
    const QByteArray setCookie = renewed.Header("Set-Cookie");
    // Renewing keeps the same session, so name=value is unchanged and only the expiry is new.
    EXPECT_EQ(setCookie.left(setCookie.indexOf(';')), cookie);
    EXPECT_TRUE(setCookie.contains(week)) << setCookie.constData();
    EXPECT_TRUE(setCookie.contains("; HttpOnly; SameSite=Strict")) << setCookie.constData();
    EXPECT_TRUE(Call("GET", "/api/profiles").Headers("Set-Cookie").isEmpty()) << "renewed just now";

    // Renewed at every use: signing out still sends only the cookie's end.
    panel.reset();
    // With 0 the cookie is renewed at every use.
    options.cookieRenewMs = 0;
    StartPanel();
    SignIn();
    EXPECT_EQ(Call("GET", "/api/profiles").Headers("Set-Cookie").size(), 1);
    const HttpReply signOut = Change("/api/signout", {});
    EXPECT_EQ(signOut.status, 200);
    // Even so, signing out sends one Set-Cookie only, ending the cookie with Max-Age=0, not a
    // renewal as well.
    ASSERT_EQ(signOut.Headers("Set-Cookie").size(), 1) << signOut.head.constData();
    EXPECT_TRUE(signOut.Header("Set-Cookie").contains("; Max-Age=0"))
        << signOut.Header("Set-Cookie").constData();
    const HttpReply after = Call("GET", "/api/profiles");
    EXPECT_EQ(after.status, 401);
    // After signing out, a request is refused, and no cookie is set again.
    EXPECT_TRUE(after.Headers("Set-Cookie").isEmpty());
}

// The greeting and the announcement are set and ended by the "greet" and "announce" commands;
// what those would refuse, the panel refuses first and says why.
TEST_F(WebPanelTest, TheGreetingAndAnnouncementAreSetThroughTheirCommands) {
    StartPanel();
    StartBot();
    SignIn();
    // 128 bytes, one more than the 127 named in the error.
    const QString tooLong(128, QLatin1Char('g'));
    // The settings afterwards.
    struct Messages {
        // The three settings a row must leave on disk. Announce Every is text, so an empty one
        // reads as 0 through toInt.
        QByteArray greet, announce, every;
    };
    const Messages hi{"Hi %user%!", "", ""}, waving{"/me waves", "", ""}, none{"", "", ""},
        rules{"", "Rules!", "5"}, kind{"", "Be kind", "10"}, stopped{"", "Be kind", "0"};
    const struct {
        const char* what;
        const char* path;
        QJsonObject body;
        int status;
        Messages after;
        const char* said; // in the answer's error, or the command's reply in the log
    } cases[] = {
        {"a greeting", "greet", {{"text", "Hi %user%!"}}, 200, hi, "Greet => Hi %user%!"},
        {"an action", "greet", {{"text", "/me waves"}}, 200, waving, "Greet => /me waves"},
        {"a server command", "greet", {{"text", "/ban %user%"}}, 400, waving, "only /me and /emote"},
        {"two lines", "greet", {{"text", "one\ntwo"}}, 400, waving, "one line"},
        {"too long to read back", "greet", {{"text", tooLong}}, 400, waving, "127 bytes"},
        {"cleared", "greet", {{"text", ""}}, 200, none, "Greet => OFF"},
        {"set", "announce", {{"every", 5}, {"text", "Rules!"}}, 200, rules, "5 minutes: Rules!"},
        {"as text", "announce", {{"every", "10"}, {"text", "Be kind"}}, 200, kind, "10 minutes: Be kind"},
        {"a server command", "announce", {{"every", 5}, {"text", "/kick"}}, 400, kind, "only /me and /emote"},
        {"no text", "announce", {{"every", 5}}, 400, kind, "one line"},
        {"over a week", "announce", {{"every", 10081}, {"text", "x"}}, 400, kind, "1 to 10080 minutes"},
        {"part of a minute", "announce", {{"every", 1.5}, {"text", "x"}}, 400, kind, "1 to 10080 minutes"},
        {"no number", "announce", {{"every", "soon"}, {"text", "x"}}, 400, kind, "how many minutes"},
        {"stopped", "announce", {{"every", 0}}, 200, stopped, "Announce => OFF"},
    };
    // After every row, refused ones included, the three settings are read from disk, so a refused
    // row must leave the last accepted ones untouched. said is looked for in the log on success
    // and in the answer's error on refusal.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + ": " + c.what);
        const HttpReply reply = Change(QByteArray("/api/profiles/1/") + c.path, c.body);
        EXPECT_EQ(reply.status, c.status) << reply.body.constData();
        EXPECT_EQ(Setting("Greet"), c.after.greet);
        EXPECT_EQ(Setting("Announce"), c.after.announce);
        EXPECT_EQ(Setting("Announce Every"), c.after.every);
        if (c.status == 200) {
            EXPECT_TRUE(LogText().contains(QString::fromUtf8(c.said))) << LogText().right(400).toStdString();
            const QJsonObject messages = reply.Json().value("messages").toObject();
            EXPECT_EQ(messages.value("greet").toString().toUtf8(), c.after.greet);
            EXPECT_EQ(messages.value("announce").toString().toUtf8(), c.after.announce);
            // The answer gives the number of minutes as a number, compared with the saved text,
            // where empty counts as 0.
            EXPECT_EQ(messages.value("announceEvery").toInt(), c.after.every.toInt());
        } else {
            EXPECT_TRUE(reply.Json().value("error").toString().contains(QString::fromUtf8(c.said)))
                << reply.body.constData();
        }
    }
    // Announcing every 0 minutes stopped the timer, and every 1 minute starts it again.
    EXPECT_FALSE(host.Slot(1)->announceTimer.isActive()) << "stopped";
    ASSERT_EQ(Change("/api/profiles/1/announce", {{"every", 1}, {"text", "Hourly news"}}).status, 200);
    EXPECT_TRUE(host.Slot(1)->announceTimer.isActive());

    // The greeting set in the panel greets the next user who joins.
    ASSERT_EQ(Change("/api/profiles/1/greet", {{"text", "Hello %user%"}}).status, 200);
    // A join sent by the server must be greeted with the user's name put in place of %user%.
    server.Send(0x0F, FakeBattleNet::ChatEvent(0x02, 0, 10, "Newcomer", "RATS 0 0 0 0 0 0 0 0 RATS"));
    EXPECT_TRUE(WaitUntil([&] { return net.chat.contains("Hello Newcomer"); }, 10000))
        << net.chat.join('|').constData();
}

// The running temporary bans, the soonest to end first, each lifted by "unban".
TEST_F(WebPanelTest, TemporaryBansAreShownSoonestFirstAndLiftedOneByOne) {
    StartPanel();
    StartBot();
    SignIn();
    EXPECT_EQ(Call("GET", "/api/profiles/1/tempbans").Json().value("total").toInt(), 0);
    ASSERT_EQ(Change("/api/profiles/1/input", {{"text", "//tempban Later 2h spamming links"}}).status, 200);
    ASSERT_EQ(Change("/api/profiles/1/input", {{"text", "//tempban Sooner 10m"}}).status, 200);
    // Read after both bans, so the end of the two-hour ban must lie within 60 seconds of 7200
    // seconds from now.
    const QDateTime now = QDateTime::currentDateTimeUtc();

    const HttpReply listed = Call("GET", "/api/profiles/1/tempbans");
    ASSERT_EQ(listed.status, 200);
    EXPECT_EQ(listed.Json().value("total").toInt(), 2);
    const QJsonArray bans = listed.Json().value("bans").toArray();
    ASSERT_EQ(bans.size(), 2) << listed.body.constData();
    const QJsonObject first = bans[0].toObject(), second = bans[1].toObject();
    EXPECT_EQ(first.value("name").toString(), "Sooner");
    EXPECT_EQ(first.value("reason").toString(), "");
    EXPECT_EQ(second.value("name").toString(), "Later");
    EXPECT_EQ(second.value("by").toString(), "AlphaBot") << "the profile's own account";
    EXPECT_EQ(second.value("reason").toString(), "spamming links");
    const QDateTime end = QDateTime::fromString(second.value("end").toString(), Qt::ISODate);
    EXPECT_EQ(end.timeSpec(), Qt::UTC);
    EXPECT_LE(std::abs(now.secsTo(end) - 7200), 60) << second.value("end").toString().toStdString();
    EXPECT_EQ(Call("GET", "/api/profiles/1").Json().value("tempBans").toInt(), 2) << "counted in the summary";

    const struct {
        const char* what;
        QJsonObject body;
        int status;
        int left;
    } lifts[] = {
        {"a running ban, by another letter case", {{"name", "later"}}, 200, 1},
        {"the same again", {{"name", "Later"}}, 404, 1},
        {"a name with no ban", {{"name", "Nobody"}}, 404, 1},
        {"two words", {{"name", "Sooner x"}}, 400, 1},
        {"no name", {}, 400, 1},
    };
    for (const auto& lift : lifts) {
        SCOPED_TRACE(lift.what);
        const HttpReply reply = Change("/api/profiles/1/tempbans/lift", lift.body);
        EXPECT_EQ(reply.status, lift.status) << reply.body.constData();
        EXPECT_EQ(host.Slot(1)->tempBans.size(), lift.left);
        if (lift.status == 200) {
            EXPECT_TRUE(reply.Json().value("changed").toBool());
            EXPECT_EQ(reply.Json().value("total").toInt(), lift.left);
        }
    }
    // The server gets the unban under the name as it was typed.
    EXPECT_TRUE(WaitUntil([&] { return net.chat.contains("/unban later"); }, 10000))
        << net.chat.join('|').constData();
    EXPECT_FALSE(ListFileText(ListFileName::TempBans).contains("Later")) << "saved";
    EXPECT_TRUE(ListFileText(ListFileName::TempBans).contains("Sooner"));

    // Only the soonest bans go to the page, as with the other lists.
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(1);
    for (int i = 0; i < 10005; ++i)
        host.Slot(1)->tempBans.Add({"many" + QByteArray::number(i), start.addSecs(i), "AlphaBot", {}});
    const QJsonObject many = Call("GET", "/api/profiles/1/tempbans").Json();
    EXPECT_EQ(many.value("total").toInt(), 10006);
    EXPECT_EQ(many.value("bans").toArray().size(), 10000);
    EXPECT_EQ(many.value("bans").toArray()[0].toObject().value("name").toString(), "Sooner");
}

// The actions on a user of the channel run the commands that "//" would, as the profile's account.
TEST_F(WebPanelTest, ActionsOnAUserRunTheirCommands) {
    StartPanel();
    StartBot();
    SignIn();
    // Boss is made master, so the whois below has a level to report.
    ASSERT_EQ(Change("/api/profiles/1/input", {{"text", "/master Boss"}}).status, 200);
    server.Send(0x0F, FakeBattleNet::ChatEvent(0x02, 0, 10, "Visitor", "RATS 0 0 0 0 0 0 0 0 RATS"));
    ASSERT_TRUE(WaitUntil([&] { return host.Slot(1)->roster.rowCount() == 1; }));
    // Whether the server got a line that starts so.
    auto told = [&](const char* start) {
        return std::any_of(net.chat.begin(), net.chat.end(),
                           [&](const QByteArray& line) { return line.startsWith(start); });
    };
    // Each action runs the command // would run, as the profile's account. chat is a line the
    // server must then get, and log a line the log must then hold; null means nothing is checked.
    // A kick on the bot's own name answers 200, but the bot refuses it in its log.
    const struct {
        const char* what;
        const char* action;
        const char* name;
        const char* duration;
        int status;
        const char* chat; // a line the server then gets
        const char* log;  // a line the log then holds
    } cases[] = {
        {"kick", "kick", "Visitor", nullptr, 200, "/kick visitor Kicked", "has kicked user Visitor."},
        {"ban", "ban", "Visitor", nullptr, 200, "/ban visitor Banned", "has banned user Visitor."},
        {"a day's ban", "tempban", "Visitor", "1d", 200, "/ban visitor Temporary ban (",
         "banned Visitor for 1d"},
        {"the bot itself", "kick", "AlphaBot", nullptr, 200, nullptr, "You cannot kick or ban a user with"},
        {"a pattern", "ban", "Vis*", nullptr, 400, nullptr, nullptr},
        {"no duration", "tempban", "Visitor", "forever", 400, nullptr, nullptr},
        {"a reason too", "tempban", "Visitor", "1h spam", 400, nullptr, nullptr},
        {"two names", "kick", "Visitor Boss", nullptr, 400, nullptr, nullptr},
        {"no name", "whois", "", nullptr, 400, nullptr, nullptr},
        {"no such action", "explode", "Visitor", nullptr, 404, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A duration is added only for rows that give one.
        QJsonObject body{{"name", c.name}};
        if (c.duration)
            body.insert("duration", c.duration);
        const HttpReply reply = Change(QByteArray("/api/profiles/1/roster/") + c.action, body);
        EXPECT_EQ(reply.status, c.status) << reply.body.constData();
        if (c.chat) {
            EXPECT_TRUE(WaitUntil([&] { return told(c.chat); }, 10000)) << net.chat.join('|').constData();
        }
        if (c.log) {
            EXPECT_TRUE(LogText().contains(QString::fromUtf8(c.log))) << LogText().right(400).toStdString();
        }
    }
    // The day's ban stays among the running temporary bans.
    EXPECT_NE(host.Slot(1)->tempBans.Find("Visitor"), nullptr);
    // The server's lines hold names in lower case, so no kick or ban ever named the bot's account.
    EXPECT_FALSE(net.chat.join('|').contains("alphabot")) << "the bot never kicks itself";

    // Whois answers in the log, and the page learns the level, or that there is none.
    const HttpReply boss = Change("/api/profiles/1/roster/whois", {{"name", "boss"}});
    // Whois answers with the level as text, or with null for a user without one.
    EXPECT_EQ(boss.Json().value("access").toString(), "100");
    EXPECT_TRUE(LogText().contains("Local reply: boss => 100")) << LogText().right(400).toStdString();
    const HttpReply visitor = Change("/api/profiles/1/roster/whois", {{"name", "Visitor"}});
    EXPECT_EQ(visitor.status, 200);
    EXPECT_TRUE(visitor.Json().value("access").isNull()) << visitor.body.constData();

    // The command names, for completing them in the input line.
    const QJsonArray commands = Call("GET", "/api/profiles/1").Json().value("commands").toArray();
    for (const char* name : {"kick", "ban", "tempban", "whois", "greet", "announce", "unban"})
        EXPECT_TRUE(commands.contains(QLatin1String(name))) << name;
}

// Show Channel Talk is switched from the panel as from the profile's setup window: it counts at once.
TEST_F(WebPanelTest, ShowChannelTalkIsSwitchedFromThePanel) {
    StartPanel();
    StartBot();
    SignIn();
    const struct {
        const char* value;
        int status;
        bool on;
        const char* said;
    } cases[] = {
        {"on", 200, true, "(1) Local reply: Show Channel Talk => ON"},
        {"maybe", 400, true, nullptr},
        {"off", 200, false, "(1) Local reply: Show Channel Talk => OFF"},
    };
    // Each row sends a new numbered line, so a line from an earlier row cannot match.
    int talk = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const HttpReply reply = Change("/api/profiles/1/channeltalk", {{"value", c.value}});
        EXPECT_EQ(reply.status, c.status) << reply.body.constData();
        // The setting is read from disk after each row, so the refused "maybe" must leave it on.
        EXPECT_EQ(Setting("Show Channel Talk"), c.on ? "True" : "False");
        if (c.said) {
            EXPECT_EQ(reply.Json().value("rules").toObject().value("channeltalk").toBool(), c.on);
            EXPECT_TRUE(LogText().contains(QString::fromUtf8(c.said))) << LogText().right(400).toStdString();
        }
        // What a user says is in the log only while the switch is on.
        const QByteArray said = "talk number " + QByteArray::number(++talk);
        server.Send(0x0F, FakeBattleNet::ChatEvent(0x05, 0, 0, "Chatter", said));
        KeepAliveBarrier(server);
        // The line sent by a user must be in the log only while the switch is on.
        EXPECT_EQ(LogText().contains(QString::fromLatin1(said)), c.on);
    }
}

// The profile's scripts are listed with its details, their commands among the names the input line
// completes, and the buttons load one again or switch it off.
TEST_F(WebPanelTest, ScriptsAreListedAndSteered) {
    // A script in alpha's Scripts folder defines a rules command. The ScriptHost is made after the
    // file exists, and the test waits until slot 1 has a script loaded. The panel is given the
    // scripts through its options before it starts.
    const QString scriptsFolder = ProfileFile(folder.path(), "alpha", "Scripts");
    ASSERT_TRUE(QDir().mkpath(scriptsFolder));
    QFile file(QDir(scriptsFolder).filePath("rules.lua"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("bot.command{name = 'rules', level = 0, run = function() return 'be nice' end}");
    file.close();
    ScriptHost scripts(host, commands);
    ASSERT_TRUE(WaitUntil([&] { return scripts.Of(1) && !scripts.Of(1)->Scripts().empty(); }));
    options.scripts = &scripts;
    StartPanel();
    SignIn();
    // "file state" for one script, or else the count as text, e.g. "0" when there are none.
    auto shown = [&](const QJsonObject& details) {
        const QJsonArray list = details.value("scripts").toArray();
        return list.size() == 1 ? list[0].toObject().value("file").toString() + ' ' +
                                      list[0].toObject().value("state").toString()
                                : QString::number(list.size());
    };
    const QJsonObject details = Call("GET", "/api/profiles/1").Json();
    EXPECT_EQ(shown(details), "rules.lua running");
    EXPECT_TRUE(details.value("commands").toArray().contains(QJsonValue("rules")));

    // A script is switched off by its file name and reloaded by its name without .lua. A file that
    // is not there gets 404, and a name with a space gets 400.
    const struct {
        const char* path;
        const char* name;
        int status;
        const char* after; // the script as the answer shows it
    } steps[] = {
        {"/api/profiles/1/scripts/off", "rules.lua", 200, "rules.lua off"},
        {"/api/profiles/1/scripts/reload", "rules", 200, "rules.lua running"},
        {"/api/profiles/1/scripts/off", "nosuch.lua", 404, nullptr},
        {"/api/profiles/1/scripts/reload", "two words", 400, nullptr},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.path);
        const HttpReply reply = Change(step.path, {{"name", step.name}});
        EXPECT_EQ(reply.status, step.status) << reply.body.constData();
        if (step.after) {
            EXPECT_EQ(shown(reply.Json()), step.after);
        }
    }
    // Both steps leave their lines in the profile's log.
    EXPECT_TRUE(LogText().contains("(1) Script rules.lua is switched off: by command"));
    EXPECT_TRUE(LogText().contains("(1) Script rules.lua is reloaded."));
}

TEST(WebHostOption, TakesAHostNameOrAddressWithOrWithoutAPort) {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"bots.example.org", true},
        {"Bots.Example.Org:8443", true},
        {"localhost", true},
        {"192.0.2.7", true},
        {"[2001:db8::1]:8080", true},
        {"my_host-1", true},
        {"", false},
        {":8080", false},
        {"bots.example.org:", false},
        {"bots.example.org:0", false},
        {"bots.example.org:65536", false},
        {"bots.example.org:80x", false},
        {"two words", false},
        {"http://bots.example.org", false},
        {"[not-an-address]", false},
        {"2001:db8::1", false},
        {"bots.example.org/path", false},
        {"b\xc3\xb6ts.example", false},
    };
    // Names and IPv4 addresses pass with an optional port from 1 to 65535, and IPv6 only in
    // brackets. A scheme, a path, a space, an empty name or port, and a name that is not ASCII
    // fail.
    for (const auto& c : cases)
        EXPECT_EQ(WebPanel::ValidHostName(QString::fromUtf8(c.text)), c.valid) << c.text;
}
