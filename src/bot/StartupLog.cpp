/*
 * Writes the start-up welcome and news heading into slot 0's log, fetches the news text over HTTP,
 * then writes each news line and a closing empty line. Start is called once. It sends the request,
 * caps the size through downloadProgress and bounds the whole fetch with a single-shot timer.
 * OnReply runs when the reply finishes, including after an abort, and hands the body or nothing to
 * Finish. m_reply is non-null only while the fetch runs, so the deadline aborts only a live reply.
 */
#include "bot/StartupLog.h"

#include "bot/BotHost.h"
#include "bot/Version.h"
#include "bot/text/TextCodec.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

using namespace LogColour;

namespace {

// More than any news text; a larger answer is not news.
constexpr qint64 MaxNewsSize = 64 * 1024;

} // namespace

StartupLog::StartupLog(BotHost& host, const QUrl& newsAddress, int timeoutMs, QObject* parent)
    : QObject(parent), m_host(host), m_address(newsAddress), m_timeoutMs(timeoutMs) {}

void StartupLog::Start() {
    m_host.WriteLog(
        0, {{Green, QStringLiteral("(BOT) Welcome to Halcyon v%1!").arg(QLatin1String(VersionText))}});
    m_host.WriteLog(0, {{Black, QString()}});
    m_host.WriteLog(0, {{Cyan, QStringLiteral("(BOT) Halcyon News:")}});

    // Parented to this object, so the manager and its replies go with the log.
    m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(m_address);
    request.setTransferTimeout(m_timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::finished, this, &StartupLog::OnReply);
    // An abort makes the reply finish with an error, so OnReply then writes no news at all rather
    // than a cut text.
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received) {
        if (received > MaxNewsSize)
            m_reply->abort();
    });
    // The transfer timeout only counts silence; this bounds the whole fetch.
    QTimer::singleShot(m_timeoutMs, this, [this] {
        // After OnReply has taken the reply, m_reply is null and a late deadline does nothing.
        if (m_reply)
            m_reply->abort();
    });
}

void StartupLog::OnReply() {
    // Cleared first so the deadline no longer sees the reply. It is deleted later because this
    // runs inside its finished signal.
    QNetworkReply* reply = std::exchange(m_reply, nullptr);
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Status 0 stands for a reply that carries no HTTP status. Any other status, such as 204 or
    // 404, gives no news.
    const bool ok = reply->error() == QNetworkReply::NoError && (status == 0 || status == 200);
    Finish(ok ? reply->read(MaxNewsSize) : QByteArray());
}

void StartupLog::Finish(const QByteArray& news) {
    // Finish writes the closing line and emits Finished once only.
    if (m_finished)
        return;
    m_finished = true;
    if (!news.isEmpty()) {
        // A trailing newline leaves a last empty piece, written as a bare "(BOT) " line. Stripping
        // '\r' takes CRLF line ends.
        for (const QByteArray& piece : news.split('\n')) {
            QByteArray line = piece;
            if (line.endsWith('\r'))
                line.chop(1);
            m_host.WriteLog(0, {{Cyan, QStringLiteral("(BOT) ") + DecodeBytes(line)}});
        }
    }
    m_host.WriteLog(0, {{Black, QString()}});
    emit Finished();
}
