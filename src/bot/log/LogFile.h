#pragma once

#include "bot/log/ActivityLog.h"

#include <QByteArray>
#include <QDate>
#include <QObject>
#include <QString>
#include <QStringEncoder>
#include <QTimer>

#include <initializer_list>

// A slot's log on disk: each line is appended, as shown (time stamp and text, no colours), to
// Logs/YYYY-MM-DD.txt in the profile's folder, the file of the day it was logged. Lines are written
// in batches from the event loop: they wait at most FlushMs, or until FlushBytes of them have
// gathered, so a flood of lines is a few writes, not one per line. What waits is written when the
// log is destroyed.
class LogFile : public QObject {
    Q_OBJECT
public:
    static constexpr int FlushMs = 1000;
    static constexpr qsizetype FlushBytes = 64 * 1024;

    explicit LogFile(QObject* parent = nullptr);
    ~LogFile() override;

    // The profile folder that holds Logs/; with none, lines are not kept.
    void SetFolder(const QString& profileFolder);
    void Add(const QString& line, QDate date = QDate::currentDate());
    // A line in parts, written one after the other.
    void Add(QDate date, std::initializer_list<QStringView> parts, const QList<LogPiece>& pieces = {});
    void Flush();

    // Batches written so far.
    int Writes() const { return m_writes; }
    static QString PathFor(const QString& profileFolder, QDate date);

signals:
    // A batch could not be written (a full disk, a folder gone); said once until a batch is
    // written again.
    void WriteFailed(const QString& reason);

private:
    QString m_folder;
    QDate m_date;
    QByteArray m_pending;
    QStringEncoder m_utf8{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
    QTimer m_timer;
    int m_writes = 0;
    bool m_failing = false;
};
