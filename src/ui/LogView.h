#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QRawFont>
#include <QStaticText>
#include <QTimer>

class ActivityLog;

// Shows one slot's activity log: one fixed-height line per model row, the time stamp in white and
// then the coloured runs, on black. It paints straight from the model and only the rows in sight,
// so a log of millions of lines stays as quick as a short one; new lines are gathered and drawn at
// most once a frame, a row's text is laid out once while it stays near sight, and a hidden view
// does no work until it is shown. Under a flood, when a screenful of lines went by between two
// frames, it shows them a page at a time, a page a second: no one reads a thousand lines a second,
// and drawing a page costs far more than taking its lines in. While scrolled to the bottom
// it follows new lines; scrolled elsewhere, it stays put.
class LogView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int FrameMs = 33;
    static constexpr int FloodFrameMs = 1000;

    explicit LogView(ActivityLog* log, QWidget* parent = nullptr);

    ActivityLog* Log() const { return m_log; }
    int RowHeight() const;
    // The first row in sight.
    int FirstVisibleRow() const;
    bool IsAtBottom() const;
    // The whole log as plain text, a line per row.
    QString AllText() const;
    // Whether the view has taken in every line of the log (lines wait for the next frame).
    bool IsCurrent() const { return !m_pending; }

    // What a frame does: takes in the lines that came since the last one and asks for a paint.
    void Refresh();

    // Marks a row found by a search and scrolls it into sight; -1 clears the mark.
    void ShowMatch(int row);
    // The marked row, or -1; it moves with its line when older lines are dropped.
    int MatchRow() const { return m_match; }
    int RowsInSight() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // A row as drawn: its pieces laid out, each with its colour and where it starts. Text that
    // needs no shaping and that the view's font holds is placed glyph by glyph, which costs a
    // small part of a full layout; other text is laid out whole, with fallback fonts.
    struct Piece {
        QGlyphRun glyphs;
        QStaticText text;
        QColor colour;
        int x;
        int width;
    };
    struct Row {
        QList<Piece> pieces;
        int width = 0;
    };

    void OnRowsInserted();
    void OnRowsRemoved(int count);
    void UpdateScrollBars();
    // The same, and to the bottom if follow.
    void UpdateScrollBarsFollowing(bool follow);
    // The horizontal range only: rows laid out wider than estimated.
    void UpdateWidth();
    const Row& LaidOut(int row);
    bool PlaceGlyphs(QStringView text, Piece& piece) const;

    ActivityLog* m_log;
    QTimer m_frame;
    bool m_pending = false; // rows came in since the last frame
    qint64 m_rowsSinceFrame = 0; // rows that came in since the last frame
    bool m_flooded = false;      // a screenful or more came in between the last two frames
    QRawFont m_rawFont;
    int m_ascent = 0;
    QHash<int, Row> m_rows; // rows lately in sight
    // Rows are as wide as their glyphs, which the log's count of characters only estimates: rows
    // laid out wider widen the range here.
    qint64 m_measuredWidth = 0;
    int m_match = -1;
};
