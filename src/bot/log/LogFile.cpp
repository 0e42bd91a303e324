#include "bot/log/LogFile.h"

#include <QDir>
#include <QFile>

LogFile::LogFile(QObject* parent) : QObject(parent) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(FlushMs);
    connect(&m_timer, &QTimer::timeout, this, &LogFile::Flush);
}

LogFile::~LogFile() {
    // Whoever would hear of a failure may be going away too.
    blockSignals(true);
    Flush();
}

QString LogFile::PathFor(const QString& profileFolder, QDate date) {
    return profileFolder + QStringLiteral("/Logs/") + date.toString(QStringLiteral("yyyy-MM-dd")) +
           QStringLiteral(".txt");
}

void LogFile::SetFolder(const QString& profileFolder) {
    Flush();
    m_folder = profileFolder;
}

void LogFile::Add(const QString& line, QDate date) { Add(date, {line}); }

void LogFile::Add(QDate date, std::initializer_list<QStringView> parts, const QList<LogPiece>& pieces) {
    if (m_folder.isEmpty())
        return;
    // A new day's lines go to a new file.
    if (date != m_date) {
        Flush();
        m_date = date;
    }
    // Encoded straight into the batch, room made once: a line of a flood is written without a copy
    // of its own.
    qsizetype length = 1;
    for (QStringView part : parts)
        length += part.size();
    for (const LogPiece& piece : pieces)
        length += piece.text.size();
    const qsizetype start = m_pending.size();
    m_pending.resize(start + m_utf8.requiredSpace(length));
    char* end = m_pending.data() + start;
    for (QStringView part : parts)
        end = m_utf8.appendToBuffer(end, part);
    for (const LogPiece& piece : pieces)
        end = m_utf8.appendToBuffer(end, piece.text);
    *end++ = '\n';
    m_pending.truncate(end - m_pending.constData());
    if (m_pending.size() >= FlushBytes)
        Flush();
    else if (!m_timer.isActive())
        m_timer.start();
}

void LogFile::Flush() {
    m_timer.stop();
    if (m_pending.isEmpty() || m_folder.isEmpty())
        return;
    // Appended, never rewritten: a line once written stays as it is, whatever happens later (a
    // crash can cut only the batch being written). A batch that cannot be written is dropped, so a
    // full disk cannot make the log grow in memory.
    // Only Logs/ is made: a profile folder that is gone is not brought back by its log.
    QDir(m_folder).mkdir(QStringLiteral("Logs"));
    QFile file(PathFor(m_folder, m_date));
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Append) &&
                         file.write(m_pending) == m_pending.size() && file.flush();
    ++m_writes;
    // A full batch means lines keep coming: the next one fills the same memory. A quiet log
    // gives its memory back, since a thousand bots keep a log each.
    if (m_pending.size() >= FlushBytes)
        m_pending.truncate(0);
    else
        m_pending = QByteArray();
    if (written) {
        m_failing = false;
    } else if (!m_failing) {
        m_failing = true;
        emit WriteFailed(QDir::toNativeSeparators(file.fileName()) + QStringLiteral(": ") + file.errorString());
    }
}
