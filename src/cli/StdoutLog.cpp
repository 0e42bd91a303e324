/*
 * Collects log lines in m_pending and writes them from the event loop. Write appends a line and
 * starts a zero-interval single-shot timer, so that the lines of one loop turn go out together.
 * Flush writes until the buffer is empty. When a pipe or socket is full, it leaves the rest for a
 * write notifier. Any other error marks the output broken. m_sent counts the bytes of m_pending
 * already written.
 */
#include "cli/StdoutLog.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

StdoutLog::StdoutLog(int fd, QObject* parent) : QObject(parent), m_fd(fd) {
    // Only pipes and sockets can keep a writer waiting for their reader; files and terminals
    // are written as they are (a terminal shared with the shell must keep its flags).
    struct stat info = {};
    if (::fstat(fd, &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode))) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0) {
            m_savedFlags = flags;
            m_writable = new QSocketNotifier(fd, QSocketNotifier::Write, this);
            m_writable->setEnabled(false);
            connect(m_writable, &QSocketNotifier::activated, this, &StdoutLog::Flush);
        }
    }
    m_flush.setSingleShot(true);
    m_flush.setInterval(0);
    connect(&m_flush, &QTimer::timeout, this, &StdoutLog::Flush);
}

StdoutLog::~StdoutLog() {
    Flush();
    if (m_savedFlags >= 0)
        ::fcntl(m_fd, F_SETFL, m_savedFlags);
}

void StdoutLog::Write(const QString& line) {
    if (m_broken)
        return;
    const QByteArray bytes = line.toUtf8() + '\n';
    // Only unwritten bytes count toward the limit; a line that would pass MaxPending is counted in
    // m_dropped instead of kept.
    if (Pending() + bytes.size() > MaxPending) {
        ++m_dropped;
        return;
    }
    m_pending += bytes;
    // While the timer or the notifier is armed, a Flush is already due and will take this line
    // with the rest.
    if (!m_flush.isActive() && !(m_writable && m_writable->isEnabled()))
        m_flush.start();
}

void StdoutLog::Flush() {
    if (m_writable)
        m_writable->setEnabled(false);
    while (!m_broken) {
        if (m_sent == m_pending.size()) {
            m_pending.clear();
            m_sent = 0;
            if (m_dropped == 0)
                return;
            // Once the backlog is written after drops, the note becomes the next buffer and the
            // loop writes it like any other line.
            m_pending = QStringLiteral("(%1 lines were left out here; the log files have them)\n")
                            .arg(m_dropped)
                            .toUtf8();
            m_dropped = 0;
        }
        const ssize_t written = ::write(m_fd, m_pending.constData() + m_sent, size_t(m_pending.size() - m_sent));
        if (written > 0) {
            m_sent += written;
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && m_writable) {
            // The rest goes when the reader has made room.
            m_pending.remove(0, m_sent);
            m_sent = 0;
            m_writable->setEnabled(true);
            return;
        } else {
            // Any failure other than an interrupt or a full pipe stops all further output, for
            // example when the reader has closed its end.
            m_broken = true;
            m_pending.clear();
            m_sent = 0;
        }
    }
}
