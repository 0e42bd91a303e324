/*
 * Tests the lines the startup log writes into slot 0's activity log: a welcome, a blank row, a
 * news heading, the fetched news lines, and a closing blank row. NewsServer is a local HTTP server
 * that answers every request with one fixed response or never answers. Lines turns each row into
 * colour and text so that whole logs compare as string lists. Each case starts the log and waits
 * for IsFinished before comparing.
 */
#include "support/Wait.h"

#include "bot/BotHost.h"
#include "bot/BotSlot.h"
#include "bot/StartupLog.h"
#include "bot/Version.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Answers every HTTP request with the same response, or with nothing at all.
class NewsServer : public QTcpServer {
public:
    // Port 0 has the system pick a free port, which Url later reads back.
    explicit NewsServer(QByteArray response) : m_response(std::move(response)) {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = nextPendingConnection();
            connect(socket, &QIODevice::readyRead, socket, [this, socket] {
                socket->readAll();
                // With a null response the request is read but never answered, so the startup log
                // has to finish without news.
                if (!m_response.isNull()) {
                    socket->write(m_response);
                    socket->disconnectFromHost();
                }
            });
        });
    }
    QUrl Url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/news.txt").arg(serverPort())); }

private:
    QByteArray m_response;
};

// Content-Length marks where the body ends, so the client reads exactly the body given.
QByteArray Http(const QByteArray& status, const QByteArray& body) {
    return "HTTP/1.0 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

QStringList Lines(const ActivityLog& log) {
    QStringList lines;
    for (int row = 0; row < log.rowCount(); ++row) {
        // A leading "+" marks a row with no time stamp.
        QString line = log.RowTimeStamp(row).isEmpty() ? QStringLiteral("+") : QString();
        for (const ActivityLog::Run& run : log.RowRuns(row))
            line += QStringLiteral("%1:").arg(run.colour & 0xFFFFFF, 6, 16, QLatin1Char('0')) + run.text;
        lines << line;
    }
    return lines;
}

struct NewsCase {
    const char* name;
    QByteArray response; // null: the server never answers
    QStringList news;    // the news lines expected between the heading and the closing line
};

class StartupLogTest : public ::testing::TestWithParam<NewsCase> {};

} // namespace

TEST_P(StartupLogTest, WelcomeNewsAndClosingLine) {
    QTemporaryDir dir;
    BotHost host(dir.path());
    NewsServer server(GetParam().response);
    StartupLog startup(host, server.Url(), 500);
    startup.Start();
    // The limit is well above the 500 passed to StartupLog, so a finish is expected even when the
    // server never answers.
    ASSERT_TRUE(WaitUntil([&] { return startup.IsFinished(); }, 5000));
    // The version the build gives the program, as About, --version and "ver" show it.
    QStringList expected = {QString("00ff00:(BOT) Welcome to Halcyon v%1!").arg(VersionText), "",
                            "00ffff:(BOT) Halcyon News:"};
    expected += GetParam().news;
    expected += "";
    EXPECT_EQ(Lines(host.Slot(0)->activityLog), expected);
}

INSTANTIATE_TEST_SUITE_P(
    News, StartupLogTest,
    ::testing::Values(
        NewsCase{"TwoLines", Http("200 OK", "Version 0.6.1 is out\r\nSee the site"),
                 {"00ffff:(BOT) Version 0.6.1 is out", "00ffff:(BOT) See the site"}},
        NewsCase{"EmptyPiecesStay", Http("200 OK", "a\r\n\r\nb"),
                 {"00ffff:(BOT) a", "00ffff:(BOT) ", "00ffff:(BOT) b"}},
        NewsCase{"MarkupIsText", Http("200 OK", "<b>x</b>"), {"00ffff:(BOT) <b>x</b>"}},
        NewsCase{"EmptyText", Http("200 OK", ""), {}},
        NewsCase{"NotFound", Http("404 Not Found", "no such page"), {}},
        NewsCase{"NoAnswer", QByteArray(), {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StartupLog, UnreachableNewsStillFinishes) {
    QTemporaryDir dir;
    BotHost host(dir.path());
    StartupLog startup(host, QUrl(QStringLiteral("http://127.0.0.1:1/news.txt")), 500);
    startup.Start();
    ASSERT_TRUE(WaitUntil([&] { return startup.IsFinished(); }, 5000));
    // Four rows remain without news: the welcome, a blank, the heading and the closing blank.
    EXPECT_EQ(host.Slot(0)->activityLog.rowCount(), 4);
}
