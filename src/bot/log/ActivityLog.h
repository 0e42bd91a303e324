#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QtGlobal>
#include <QList>
#include <QString>
#include <QStringView>
#include <QTime>

#include <vector>

// 0xAARRGGBB, as QColor::fromRgba reads it.
using LogRgb = quint32;

namespace LogColour {
inline constexpr LogRgb White = 0xFFFFFFFF;
inline constexpr LogRgb Green = 0xFF00FF00;
inline constexpr LogRgb Yellow = 0xFFFFFF00;
inline constexpr LogRgb Cyan = 0xFF00FFFF;
inline constexpr LogRgb Red = 0xFFFF0000;
inline constexpr LogRgb DarkGreen = 0xFF00C000;
inline constexpr LogRgb Black = 0xFF000000;
// What the bot decided by itself, and what the server and the channel said.
inline constexpr LogRgb Orange = 0xFFFFA040;   // an automatic action
inline constexpr LogRgb Salmon = 0xFFFF8080;   // the server's ban and kick notices
inline constexpr LogRgb SkyBlue = 0xFF80C8FF;  // the server's information
inline constexpr LogRgb Magenta = 0xFFFF80FF;  // whispers
inline constexpr LogRgb Grey = 0xFFC0C0C0;     // the channel's talk
inline constexpr LogRgb Sage = 0xFF90C090;     // users who join and leave the channel
} // namespace LogColour

// One piece of a log line: a colour and its text, always shown as plain text.
struct LogPiece {
    LogRgb colour;
    QString text;
};

// The activity log of one bot slot: lines of coloured pieces behind a white time stamp. Each model
// row is one line on screen: a line whose pieces hold line breaks continues on further rows, and only
// its first row carries the time stamp. Storage is packed so that many lines stay cheap to append and
// to show. Only the newest lines are kept (the log on disk has them all): past the limit, the oldest
// are dropped from the front in batches, so memory stays flat however long the bot runs.
class ActivityLog : public QAbstractListModel {
    Q_OBJECT
public:
    struct Run {
        LogRgb colour;
        QString text;
    };

    // A piece longer than this many characters is stored cut, followed by an ellipsis, so that no
    // line from the network can make a row slow to measure or paint.
    static constexpr qsizetype MaxPieceLength = 2048;

    static constexpr qsizetype DefaultMaxLines = 100'000;

    explicit ActivityLog(QObject* parent = nullptr, qsizetype maxLines = DefaultMaxLines);

    // WriteLog: one line, stamped with the time of day.
    void Append(const QList<LogPiece>& pieces, QTime time = QTime::currentTime());
    // Empties the log (only a slot's first load does this).
    void Clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    // The row's plain text, time stamp included.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The time stamp that opens a row (shown in white), empty on a continuation row.
    QString RowTimeStamp(int row) const;
    // The coloured runs of a row after its time stamp.
    QList<Run> RowRuns(int row) const;
    // The longest row so far, in characters, so that a view can size its horizontal scrolling.
    qsizetype WidestRow() const { return m_widestRow; }
    qsizetype LineCount() const { return m_lineCount; }
    qsizetype MaxLines() const { return m_maxLines; }
    // Blocks of stored text, to see that dropped lines give their memory back.
    qsizetype TextBlocks() const { return qsizetype(m_chunks.size()); }

    // The first row at or after from (before it, going back) whose plain text, time stamp included,
    // holds the text, ignoring case; wraps around the end once. -1 when no row holds it.
    int FindRow(const QString& text, int from, bool forward = true) const;

    // "(" + TimeOfDay + ") "
    static QString TimeStamp(QTime time);
    // The time of day in the system's long time format.
    static QString TimeOfDay(QTime time);

private:
    struct Row {
        quint32 firstRun;
        qint32 msecs; // time of day of the line; -1 on a continuation row
    };
    struct StoredRun {
        LogRgb colour;
        quint32 chunk;
        quint32 offset; // in bytes
        quint32 length; // in characters, with WideRun where they take two bytes each
    };
    static constexpr quint32 WideRun = 0x8000'0000;

    void AddRun(LogRgb colour, QStringView text);
    void AppendRunText(QString& out, const StoredRun& run) const;
    // The text of every run of the row, without its time stamp.
    void AppendRowText(QString& out, int row) const;
    void DropOldest(qsizetype lines);
    quint32 RunEnd(int row) const;

    std::vector<Row> m_rows;
    std::vector<StoredRun> m_runs;
    // Text, in blocks that are never moved once written: a byte a character where every character
    // of a run is below U+0100, as nearly all are, else the run's UTF-16.
    std::vector<QByteArray> m_chunks;
    qsizetype m_widestRow = 0;
    qsizetype m_currentRowWidth = 0;
    qsizetype m_lineCount = 0;
    qsizetype m_maxLines;
    int m_stampSecond = -1;
    qsizetype m_stampWidth = 0;
};
