#include "bot/log/ActivityLog.h"

#include <QLocale>

#include <algorithm>
#include <cstring>

namespace {

constexpr qsizetype ChunkBytes = 128 * 1024;

QString LongTimeFormat() {
    // The locale's long format names the time zone; a log stamp does without it.
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return format.trimmed();
}

QString Bounded(const QString& text) {
    if (text.size() <= ActivityLog::MaxPieceLength)
        return text;
    qsizetype cut = ActivityLog::MaxPieceLength;
    if (text.at(cut - 1).isHighSurrogate())
        --cut; // never half a character
    return text.left(cut) + QChar(0x2026);
}

// Whether a text that opens with this character could start inside a time stamp. Stamps hold
// digits, their separators and the day's halves; most searches start with something else and can
// skip formatting the stamps, which costs more than the search.
bool CouldStartInStamp(QChar first) {
    static const QString stampCharacters = [] {
        QString characters = QStringLiteral("0123456789");
        for (QTime time : {QTime(0, 0, 0), QTime(12, 0, 0), QTime(23, 59, 59)})
            characters += ActivityLog::TimeStamp(time);
        return characters.toCaseFolded();
    }();
    return stampCharacters.contains(QString(first).toCaseFolded());
}

} // namespace

ActivityLog::ActivityLog(QObject* parent, qsizetype maxLines)
    : QAbstractListModel(parent), m_maxLines(std::max<qsizetype>(1, maxLines)) {}

QString ActivityLog::TimeOfDay(QTime time) {
    static const QString format = LongTimeFormat();
    return QLocale::system().toString(time, format);
}

QString ActivityLog::TimeStamp(QTime time) {
    // Every line written is stamped, for the view and for the file; under a flood many share a
    // second, and formatting one costs more than the rest of the line.
    static int lastSecond = -1;
    static QString last;
    const int second = time.isValid() ? time.msecsSinceStartOfDay() / 1000 : -1;
    if (second < 0 || second != lastSecond) {
        last = QLatin1Char('(') + TimeOfDay(time) + QLatin1String(") ");
        lastSecond = second;
    }
    return last;
}

void ActivityLog::AddRun(LogRgb colour, QStringView text) {
    if (text.isEmpty())
        return;
    // Written a byte a character, while seeing whether every character fits; if one does not, the
    // run is written again as it is.
    const qsizetype room = 2 * text.size();
    if (m_chunks.empty() || m_chunks.back().capacity() - m_chunks.back().size() < room) {
        QByteArray chunk;
        chunk.reserve(std::max(ChunkBytes, room));
        m_chunks.push_back(std::move(chunk));
    }
    QByteArray& chunk = m_chunks.back();
    const qsizetype offset = chunk.size();
    chunk.resize(offset + room); // within its room: the block stays where it is
    char* const out = chunk.data() + offset;
    const char16_t* const in = text.utf16();
    char16_t high = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        high |= in[i];
        out[i] = char(in[i]);
    }
    const bool narrow = high < 0x100;
    if (narrow)
        chunk.resize(offset + text.size());
    else
        std::memcpy(out, in, size_t(room));
    m_runs.push_back({colour, quint32(m_chunks.size() - 1), quint32(offset),
                      quint32(text.size()) | (narrow ? 0 : WideRun)});
    m_currentRowWidth += text.size();
}

void ActivityLog::AppendRunText(QString& out, const StoredRun& run) const {
    const char* text = m_chunks[run.chunk].constData() + run.offset;
    const qsizetype length = run.length & ~WideRun;
    if (!(run.length & WideRun)) {
        out.append(QLatin1StringView(text, length));
        return;
    }
    const qsizetype at = out.size();
    out.resize(at + length);
    std::memcpy(out.data() + at, text, size_t(2 * length));
}

void ActivityLog::AppendRowText(QString& out, int row) const {
    for (quint32 i = m_rows[size_t(row)].firstRun; i < RunEnd(row); ++i)
        AppendRunText(out, m_runs[i]);
}

void ActivityLog::Append(const QList<LogPiece>& pieces, QTime time) {
    QList<LogPiece> cut;
    const bool tooLong = std::any_of(pieces.begin(), pieces.end(),
                                     [](const LogPiece& piece) { return piece.text.size() > MaxPieceLength; });
    if (tooLong) {
        for (const LogPiece& piece : pieces)
            cut.append({piece.colour, Bounded(piece.text)});
    }
    const QList<LogPiece>& bounded = tooLong ? cut : pieces;
    // Rows that this line will occupy, to announce them before they exist.
    int newRows = 1;
    for (const LogPiece& piece : bounded) {
        // Counted only where there is one to count: finding the first is quicker than counting.
        if (piece.text.contains(QLatin1Char('\n')))
            newRows += int(piece.text.count(QLatin1Char('\n')));
    }
    const int first = int(m_rows.size());
    beginInsertRows({}, first, first + newRows - 1);

    auto startRow = [this](qint32 msecs) {
        m_widestRow = std::max(m_widestRow, m_currentRowWidth);
        m_currentRowWidth = 0;
        m_rows.push_back({quint32(m_runs.size()), msecs});
    };
    startRow(time.msecsSinceStartOfDay());
    // Formatting a stamp costs more than storing a line; it only changes once a second.
    const int second = time.msecsSinceStartOfDay() / 1000;
    if (second != m_stampSecond) {
        m_stampSecond = second;
        m_stampWidth = TimeStamp(time).size();
    }
    m_currentRowWidth = m_stampWidth;
    for (const LogPiece& piece : bounded) {
        QStringView rest(piece.text);
        for (qsizetype lineBreak = rest.indexOf(QLatin1Char('\n')); lineBreak >= 0;
             lineBreak = rest.indexOf(QLatin1Char('\n'))) {
            QStringView part = rest.left(lineBreak);
            if (part.endsWith(QLatin1Char('\r')))
                part.chop(1);
            AddRun(piece.colour, part);
            rest = rest.mid(lineBreak + 1);
            startRow(-1);
        }
        AddRun(piece.colour, rest);
    }
    m_widestRow = std::max(m_widestRow, m_currentRowWidth);
    ++m_lineCount;
    endInsertRows();
    // Dropped in batches of an eighth, so that moving the kept rows costs little per line.
    if (m_lineCount > m_maxLines + std::max<qsizetype>(1, m_maxLines / 8))
        DropOldest(m_lineCount - m_maxLines);
}

void ActivityLog::DropOldest(qsizetype lines) {
    // The first row kept is where line number `lines` starts.
    size_t keep = 0;
    for (qsizetype starts = 0; keep < m_rows.size(); ++keep) {
        if (m_rows[keep].msecs >= 0 && starts++ == lines)
            break;
    }
    beginRemoveRows({}, 0, int(keep) - 1);
    const quint32 firstRun = keep < m_rows.size() ? m_rows[keep].firstRun : quint32(m_runs.size());
    m_rows.erase(m_rows.begin(), m_rows.begin() + qsizetype(keep));
    for (Row& row : m_rows)
        row.firstRun -= firstRun;
    m_runs.erase(m_runs.begin(), m_runs.begin() + firstRun);
    // Blocks before the first kept run hold only dropped text; the last block is still being filled.
    const quint32 firstChunk = !m_runs.empty() ? m_runs.front().chunk
                               : m_chunks.empty() ? 0 : quint32(m_chunks.size() - 1);
    m_chunks.erase(m_chunks.begin(), m_chunks.begin() + firstChunk);
    for (StoredRun& run : m_runs)
        run.chunk -= firstChunk;
    m_lineCount -= lines;
    endRemoveRows();
}

void ActivityLog::Clear() {
    beginResetModel();
    m_rows.clear();
    m_runs.clear();
    m_chunks.clear();
    m_widestRow = m_currentRowWidth = m_lineCount = 0;
    m_stampSecond = -1;
    endResetModel();
}

int ActivityLog::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

quint32 ActivityLog::RunEnd(int row) const {
    return size_t(row + 1) < m_rows.size() ? m_rows[size_t(row) + 1].firstRun : quint32(m_runs.size());
}

QList<ActivityLog::Run> ActivityLog::RowRuns(int row) const {
    QList<Run> runs;
    if (row < 0 || size_t(row) >= m_rows.size())
        return runs;
    for (quint32 i = m_rows[size_t(row)].firstRun; i < RunEnd(row); ++i) {
        Run run{m_runs[i].colour, {}};
        AppendRunText(run.text, m_runs[i]);
        runs.append(std::move(run));
    }
    return runs;
}

QString ActivityLog::RowTimeStamp(int row) const {
    if (row < 0 || size_t(row) >= m_rows.size() || m_rows[size_t(row)].msecs < 0)
        return {};
    return TimeStamp(QTime::fromMSecsSinceStartOfDay(m_rows[size_t(row)].msecs));
}

int ActivityLog::FindRow(const QString& text, int from, bool forward) const {
    const int rows = rowCount();
    if (text.isEmpty() || rows == 0)
        return -1;
    from = std::clamp(from, 0, rows - 1);
    const bool searchStamps = CouldStartInStamp(text.front());
    QString rowText;
    int stampSecond = -1;
    QString stamp;
    for (int step = 0; step < rows; ++step) {
        const int row = forward ? (from + step) % rows : (from - step + rows) % rows;
        rowText.clear();
        const qint32 msecs = m_rows[size_t(row)].msecs;
        if (msecs >= 0 && searchStamps) {
            // Rows of one second share a stamp.
            if (msecs / 1000 != stampSecond) {
                stampSecond = msecs / 1000;
                stamp = TimeStamp(QTime::fromMSecsSinceStartOfDay(msecs));
            }
            rowText += stamp;
        }
        AppendRowText(rowText, row);
        if (rowText.contains(text, Qt::CaseInsensitive))
            return row;
    }
    return -1;
}

QVariant ActivityLog::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || size_t(index.row()) >= m_rows.size())
        return {};
    QString text = RowTimeStamp(index.row());
    AppendRowText(text, index.row());
    return text;
}
