#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QColor>
#include <QGlyphRun>
#include <QList>
#include <QPoint>
#include <QRawFont>
#include <QRect>
#include <QString>
#include <QTimer>

#include <compare>
#include <memory>
#include <unordered_map>
#include <utility>

class ActivityLog;
class QTextLayout;

// Shows one slot's activity log: each model row from the left edge, the time stamp in white and
// then the coloured runs, on black; a row wider than the pane wraps, its further visual lines
// starting under the text after the time stamp. It paints straight from the model and only the
// rows in sight, so a log of millions of lines stays as quick as a short one; new lines are gathered
// and drawn at most once a frame, a row's text is laid out once while it stays near sight (and
// wrapped again only when the width changes), and a hidden view does no work until it is shown.
// Under a flood, when a screenful of lines went by between two frames, it shows them a page at a
// time, a page a second: no one reads a thousand lines a second, and drawing a page costs far more
// than taking its lines in. While scrolled to the bottom it follows new lines; scrolled elsewhere,
// it stays put.
//
// Where it is scrolled to is a row and a visual line of that row at the top. The scroll bar counts
// rows (its value is the top row), so its range needs no row's height but those at the bottom;
// the keys, the wheel and the bar's arrows scroll by visual lines.
//
// The mouse selects text across rows; Ctrl+C copies it, a log line once, as its own text, without
// the breaks of its wrapping.
class LogView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int FrameMs = 33;
    static constexpr int FloodFrameMs = 1000;

    explicit LogView(ActivityLog* log, QWidget* parent = nullptr);
    ~LogView() override;

    ActivityLog* Log() const { return m_log; }
    // The height of a visual line.
    int RowHeight() const;
    // The first row in sight (perhaps only its later visual lines).
    int FirstVisibleRow() const;
    // The last row with a visual line in sight.
    int LastVisibleRow();
    bool IsAtBottom() const;
    // The whole log as plain text, a line per row.
    QString AllText() const;
    // Whether the view has taken in every line of the log (lines wait for the next frame).
    bool IsCurrent() const { return !m_pending; }

    // What a frame does: takes in the lines that came since the last one and asks for a paint.
    void Refresh();

    // Marks a row found by a search and scrolls the whole row into sight (its start, if it is
    // taller than the view); -1 clears the mark.
    void ShowMatch(int row);
    // The marked row, or -1; it moves with its line when older lines are dropped.
    int MatchRow() const { return m_match; }
    // The visual lines the view holds, and so the most rows it can show.
    int RowsInSight() const;

    // The layout at the present width (laid out on asking). The visual lines a row wraps into.
    int VisualLines(int row);
    // The character of the row's text (time stamp included) that starts a visual line.
    int VisualLineStart(int row, int line);
    // Where a visual line's text is drawn, in the viewport; empty unless its row is in sight.
    QRect VisualLineRect(int row, int line);
    // The rows laid out and kept: those lately in sight and the last screenful, whatever the log's length.
    int RowsLaidOut() const { return int(m_rows.size()); }

    // The selected text, rows joined by line breaks.
    QString SelectedText() const;
    bool HasSelection() const { return m_anchor != m_cursor; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // A place in the log's text: a row and a character of its text, time stamp included.
    struct TextPoint {
        int row = 0;
        int offset = 0;
        auto operator<=>(const TextPoint&) const = default;
    };
    // A colour's part of one visual line, placed glyph by glyph.
    struct Segment {
        QGlyphRun glyphs; // positions from the start of the visual line
        QColor colour;
        int line;
    };
    // A row as drawn. Text that needs no shaping and that the view's font holds is placed glyph by
    // glyph, which costs a small part of a full layout; other rows are laid out whole, with
    // fallback fonts, by a QTextLayout.
    struct Row {
        QString text;
        int stampLength = 0;
        QList<quint32> glyphs;                // one a character
        QList<qreal> edges;                   // the left edge of each character, then the end
        QList<std::pair<int, QColor>> colours; // where each colour starts
        std::unique_ptr<QTextLayout> layout;  // rows that are not placed glyph by glyph
        // The wrapping at wrapWidth.
        int wrapWidth = -1;
        qreal indent = 0; // of the visual lines after the first
        QList<int> lineStarts;
        QList<Segment> segments;

        int Lines() const { return int(lineStarts.size()); }
        int LineEnd(int line) const { return line + 1 < Lines() ? lineStarts[line + 1] : int(text.size()); }
    };

    void OnRowsInserted();
    void OnRowsRemoved(int count);
    // The bottom, the range and the position within it; the same, and to the bottom if follow.
    void UpdateScrollBars();
    void UpdateScrollBarsFollowing(bool follow);
    void FindBottom();
    // Puts the row's visual line at the top, or the bottom if that is further.
    void MoveTo(int row, int line, bool repaint = true);
    void ScrollByLines(int lines);
    // The place that many visual lines further (back, if negative), not past either end.
    std::pair<int, int> Stepped(int row, int line, int lines);
    bool WhollyInSight(int row);
    int LinesInSight() const;
    int TextWidth() const;
    void TakeFont();

    Row& LaidOut(int row);
    Row& Wrapped(int row);
    bool PlaceGlyphs(Row& row) const;
    void LayOutWhole(Row& row) const;
    void Wrap(Row& row, int width) const;
    void PaintRow(QPainter& painter, int row, const Row& laidOut, int top, const QRect& area) const;
    void Prune(int first, int last);

    TextPoint PointAt(QPoint position);
    int OffsetAt(const Row& row, int line, qreal x) const;
    // The selected characters of a row, [first, second); empty when none are.
    std::pair<int, int> SelectedIn(int row, int length) const;
    void Copy() const;
    void SelectWordAt(QPoint position);

    ActivityLog* m_log;
    QTimer m_frame;
    bool m_pending = false; // rows came in since the last frame
    qint64 m_rowsSinceFrame = 0; // rows that came in since the last frame
    bool m_flooded = false;      // a screenful or more came in between the last two frames
    QRawFont m_rawFont;
    int m_ascent = 0;
    qreal m_stampWidth = 0; // the indent of a row without a time stamp
    std::unordered_map<int, Row> m_rows; // rows lately in sight, and the last ones
    int m_topLine = 0;      // the visual line of the top row at the top of the view
    int m_bottomRow = 0;    // where the top is when the last line is in sight
    int m_bottomLine = 0;
    bool m_placing = false; // the view itself moves the scroll bar
    int m_wheelDelta = 0;   // what the wheel turned short of a line
    int m_match = -1;
    TextPoint m_anchor;
    TextPoint m_cursor;
    bool m_selecting = false;
    QPoint m_dragPosition;
    QBasicTimer m_dragScroll;
};
