#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

class QSocketNotifier;

// Writes log lines to a file descriptor (standard output) and never makes the event loop wait for
// it: a pipe or socket is written without blocking, and what its reader has not taken yet waits in
// memory, at most MaxPending bytes. Past that, lines are dropped and counted (they are still in the
// log files); a note says how many once the reader has caught up. Lines gathered during one turn
// of the event loop go out in one write.
class StdoutLog : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype MaxPending = 8 * 1024 * 1024;

    explicit StdoutLog(int fd = 1, QObject* parent = nullptr);
    // Writes what the descriptor takes at once, then gives the descriptor its own flags back.
    ~StdoutLog() override;

    void Write(const QString& line);

    qsizetype Pending() const { return m_pending.size() - m_sent; }
    qint64 Dropped() const { return m_dropped; }

private:
    void Flush();

    int m_fd;
    int m_savedFlags = -1; // when the descriptor was made non-blocking
    QByteArray m_pending;
    qsizetype m_sent = 0; // bytes of m_pending written already
    qint64 m_dropped = 0;
    bool m_broken = false; // the reader is gone
    QTimer m_flush;
    QSocketNotifier* m_writable = nullptr;
};
