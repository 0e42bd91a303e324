#pragma once

#include <QObject>
#include <QUrl>

class BotHost;
class QNetworkAccessManager;
class QNetworkReply;

// Where the start-up news text is published.
inline constexpr char NewsAddress[] = "https://raw.githubusercontent.com/halcyon-bot/news/main/news.txt";

// Writes the start-up lines into slot 0's log: the welcome, the news fetched from the web and the
// closing empty line. The fetch runs in the background and is given up after a few seconds; a failed
// or empty fetch writes no news line, and the closing line is written in every case.
class StartupLog : public QObject {
    Q_OBJECT
public:
    StartupLog(BotHost& host, const QUrl& newsAddress = QUrl(QString::fromLatin1(NewsAddress)),
               int timeoutMs = 3000, QObject* parent = nullptr);

    void Start();
    bool IsFinished() const { return m_finished; }

signals:
    void Finished();

private:
    void OnReply();
    void Finish(const QByteArray& news);

    BotHost& m_host;
    QUrl m_address;
    int m_timeoutMs;
    QNetworkAccessManager* m_network = nullptr;
    QNetworkReply* m_reply = nullptr;
    bool m_finished = false;
};
