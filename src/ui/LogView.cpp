/*
 * Draws an ActivityLog's rows in a scroll area of its own. Each row wraps at the pane's width, and
 * its later lines are indented under the text that follows the time stamp. The scroll position is
 * a pair: the vertical bar's value is the top row, and m_topLine is that row's visual line at the
 * top of the pane. MoveTo keeps this pair within the last screenful, which FindBottom works out.
 * Rows are laid out on demand and cached by row number: as positioned glyph runs where every
 * character allows it, and through QTextLayout otherwise. New rows appear on a timed frame, and
 * the mouse and keys keep an anchor and a cursor for the selection.
 */
#include "ui/LogView.h"

#include "bot/log/ActivityLog.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTextLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr int Margin = 3; // pixels left of the text
const QColor MatchBackground(0x30, 0x30, 0x90);
const QColor SelectionBackground(0x50, 0x58, 0x68);
constexpr int DragScrollMs = 50;

// Characters that no font joins, reorders or shapes: below the combining marks, and the spaces,
// dashes, quotes and dots of general punctuation (the time stamp of a 12-hour clock holds a narrow
// no-break space, a cut piece ends with an ellipsis).
bool PlacedAlone(char16_t c) {
    // Code points from space up to 0x2FF, plus a few ranges of general punctuation. Any other
    // character, including a control character below space, sends the row to the full text layout.
    return (c >= 0x20 && c < 0x300) || (c >= 0x2000 && c <= 0x200A) || (c >= 0x2010 && c <= 0x2027) ||
           (c >= 0x202F && c <= 0x205F);
}

// The log's range grows with every frame while its handle, once the log is long, stays put at the
// bottom: the bar is repainted only when what it shows changes. A repaint for nothing cost about
// a tenth of a flood's frame, its gradients filled by Qt's helper threads.
class SteadyScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

    // A new range and the value that follows it are judged once, by where the handle ends up.
    template <typename Change> void ChangeTogether(Change change) {
        // A nested call only runs its change; the outermost call decides once, after all the
        // changes, whether the bar needs painting.
        const bool outer = !m_together;
        m_together = true;
        change();
        if (!outer)
            return;
        m_together = false;
        if (Look() != m_shown)
            update();
    }

protected:
    void sliderChange(SliderChange change) override {
        // Range and value changes are dropped while a change is under way, or when the handle
        // would look as it did at the last paint. Any other slider change goes to the base as
        // usual.
        if ((change == SliderRangeChange || change == SliderValueChange) && (m_together || Look() == m_shown))
            return;
        QScrollBar::sliderChange(change);
    }
    void paintEvent(QPaintEvent* event) override {
        // Records what was painted, for the next comparison.
        m_shown = Look();
        QScrollBar::paintEvent(event);
    }

private:
    struct Shown {
        QRect handle;
        bool atMinimum = false;
        bool atMaximum = false;
        bool operator==(const Shown&) const = default;
    };
    Shown Look() const {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
                value() == minimum(), value() == maximum()};
    }
    Shown m_shown;
    bool m_together = false;
};

} // namespace

LogView::LogView(ActivityLog* log, QWidget* parent) : QAbstractScrollArea(parent), m_log(log) {
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Base, Qt::black);
    pal.setColor(QPalette::Window, Qt::black);
    viewport()->setPalette(pal);
    viewport()->setAutoFillBackground(false); // paintEvent fills every pixel
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setCursor(Qt::IBeamCursor);
    // The bar is replaced before the filter is installed and the step handler connected, since
    // both attach to the object that verticalScrollBar returns.
    setVerticalScrollBar(new SteadyScrollBar(Qt::Vertical, this));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // rows wrap at the pane's width
    setFocusPolicy(Qt::StrongFocus); // arrow and page keys scroll it, Ctrl+C copies
    verticalScrollBar()->installEventFilter(this);
    // The bar's steps, like the keys, go by visual lines; dragging it goes by rows.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this](int action) {
        int lines = 0;
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: lines = 1; break;
        case QAbstractSlider::SliderSingleStepSub: lines = -1; break;
        case QAbstractSlider::SliderPageStepAdd: lines = LinesInSight(); break;
        case QAbstractSlider::SliderPageStepSub: lines = -LinesInSight(); break;
        // Dragging and jumps to either end are left to the bar; scrollContentsBy then places the
        // view.
        default: return;
        }
        QScrollBar* bar = verticalScrollBar();
        // When this runs, the slider has already moved by a row or a page, and it applies its
        // position as the value afterwards. Setting the position back first cancels that row step.
        // Setting it to the new value after ScrollByLines makes the slider's own update change
        // nothing, so only the line step counts.
        bar->setSliderPosition(bar->value());
        ScrollByLines(lines);
        bar->setSliderPosition(bar->value());
    });

    m_frame.setSingleShot(true);
    m_frame.setInterval(FrameMs);
    connect(&m_frame, &QTimer::timeout, this, &LogView::Refresh);
    connect(m_log, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        // Counts rows arriving since the last frame; Refresh uses the count to tell a flood from a
        // trickle.
        m_rowsSinceFrame += last - first + 1;
        OnRowsInserted();
    });
    connect(m_log, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) { OnRowsRemoved(last - first + 1); });
    connect(m_log, &QAbstractItemModel::modelReset, this, [this] {
        // A reset invalidates every row number, so the cache, the mark and the selection all go.
        m_rows.clear();
        m_match = -1;
        m_anchor = m_cursor = {};
        UpdateScrollBars();
        viewport()->update();
    });
    // The font's metrics come first, because the row heights and the bottom computed next depend
    // on them.
    TakeFont();
    UpdateScrollBarsFollowing(true);
}

LogView::~LogView() = default;

// At least one pixel, so LinesInSight never divides by zero.
int LogView::RowHeight() const { return std::max(1, fontMetrics().lineSpacing()); }

int LogView::LinesInSight() const { return std::max(1, viewport()->height() / RowHeight()); }

// A screenful of rows, counting one line per row; Refresh uses it as the flood threshold.
int LogView::RowsInSight() const { return LinesInSight(); }

int LogView::TextWidth() const { return std::max(1, viewport()->width() - 2 * Margin); }

int LogView::FirstVisibleRow() const { return verticalScrollBar()->value(); }

// The row that holds the pane's last pixel line. Example: with m_topLine 1 and rows of 3 and 2
// lines in a 3-line pane, the count goes -1 + 3 = 2, still short, then 2 + 2 = 4, so the second
// row. An empty log gives 0.
int LogView::LastVisibleRow() {
    const int rows = m_log->rowCount();
    int line = -m_topLine;
    for (int row = FirstVisibleRow(); row < rows; ++row) {
        line += VisualLines(row);
        if (line * RowHeight() >= viewport()->height())
            return row;
    }
    return std::max(0, rows - 1);
}

bool LogView::IsAtBottom() const {
    const QScrollBar* v = verticalScrollBar();
    // Both parts count: the bar can be at its last row while the view is still above that row's
    // bottom line.
    return v->value() >= v->maximum() && m_topLine >= m_bottomLine;
}

void LogView::OnRowsInserted() {
    m_pending = true;
    // Hidden, the view waits to be shown; on show, at most one frame later.
    if (isVisible() && !m_frame.isActive())
        m_frame.start(m_flooded ? FloodFrameMs : FrameMs);
}

void LogView::OnRowsRemoved(int count) {
    // The oldest rows went: what is in sight stays in sight, the bottom moves up with its rows.
    m_rows.clear(); // its keys are row numbers
    // Example: when 5 rows are removed, a match on row 7 moves to row 2 and a match on row 3 is
    // cleared. A selection end inside the removed rows falls back to the start of the log.
    m_match = m_match >= count ? m_match - count : -1;
    auto moveUp = [count](TextPoint& point) { point = point.row >= count ? TextPoint{point.row - count, point.offset} : TextPoint{}; };
    moveUp(m_anchor);
    moveUp(m_cursor);
    const bool atBottom = IsAtBottom();
    const int row = FirstVisibleRow() - count;
    const int line = row >= 0 ? m_topLine : 0;
    // The rows at the end are the same ones, so the bottom is shifted rather than measured again;
    // a bottom inside the removed rows falls to 0.
    if (m_bottomRow >= count) {
        m_bottomRow -= count;
    } else {
        m_bottomRow = m_bottomLine = 0;
    }
    // The same lines stay in sight: nothing to paint before the next frame.
    static_cast<SteadyScrollBar*>(verticalScrollBar())->ChangeTogether([&] {
        m_placing = true;
        // m_placing keeps scrollContentsBy from resetting m_topLine when the new maximum clamps
        // the value.
        verticalScrollBar()->setMaximum(m_bottomRow);
        m_placing = false;
        if (atBottom)
            MoveTo(m_bottomRow, m_bottomLine, false);
        else
            MoveTo(std::max(0, row), line, false);
    });
    // Schedules a frame, so Refresh measures the bottom again from the rows that remain.
    OnRowsInserted();
}

void LogView::ShowMatch(int row) {
    // Any row outside the log, -1 included, clears the mark.
    m_match = row >= 0 && row < m_log->rowCount() ? row : -1;
    if (m_match >= 0) {
        Refresh(); // the range must hold the row
        if (!WhollyInSight(m_match)) {
            // Centred where it fits, its start at the top where it does not.
            const int above = std::max(0, LinesInSight() - VisualLines(m_match)) / 2;
            const auto [top, line] = Stepped(m_match, 0, -above);
            MoveTo(top, line);
        }
    }
    viewport()->update();
}

void LogView::Refresh() {
    if (!m_pending)
        return;
    m_pending = false;
    // A screenful or more of new rows since the last frame counts as a flood, and the next frame
    // then waits FloodFrameMs instead of FrameMs.
    m_flooded = m_rowsSinceFrame >= RowsInSight();
    m_rowsSinceFrame = 0;
    // The view keeps following the newest rows only if it was at the bottom; otherwise the same
    // rows stay in sight.
    UpdateScrollBarsFollowing(IsAtBottom());
    viewport()->update();
}

void LogView::FindBottom() {
    // The top of the last screenful: the rows from the end back until they fill the view.
    const int need = LinesInSight();
    int below = 0;
    for (int row = m_log->rowCount() - 1; row >= 0; --row) {
        const int lines = VisualLines(row);
        if (below + lines >= need) {
            m_bottomRow = row;
            m_bottomLine = below + lines - need;
            return;
        }
        below += lines;
    }
    m_bottomRow = m_bottomLine = 0;
}

void LogView::UpdateScrollBars() {
    // Scrolled by rows, so that the range needs only the last rows' heights for any number of lines.
    FindBottom();
    QScrollBar* v = verticalScrollBar();
    // Read before setRange, which can clamp the value; MoveTo then puts the view back within the
    // new range.
    const int row = v->value();
    const int line = m_topLine;
    m_placing = true;
    v->setRange(0, m_bottomRow);
    // The page step counts lines while the bar's unit is rows; the actionTriggered handler turns
    // both kinds of step into line scrolls.
    v->setPageStep(LinesInSight());
    v->setSingleStep(1);
    m_placing = false;
    MoveTo(row, line);
}

void LogView::UpdateScrollBarsFollowing(bool follow) {
    // The range, the value and the follow move are judged as one change, so the bar paints at most
    // once.
    static_cast<SteadyScrollBar*>(verticalScrollBar())->ChangeTogether([&] {
        UpdateScrollBars();
        if (follow)
            MoveTo(m_bottomRow, m_bottomLine);
    });
}

void LogView::MoveTo(int row, int line, bool repaint) {
    if (row > m_bottomRow || (row == m_bottomRow && line >= m_bottomLine)) {
        row = m_bottomRow;
        line = m_bottomLine;
    } else {
        row = std::max(0, row);
        line = std::clamp(line, 0, std::max(0, VisualLines(row) - 1));
    }
    m_placing = true;
    // m_topLine is set before the value, and m_placing makes scrollContentsBy leave it alone.
    m_topLine = line;
    verticalScrollBar()->setValue(row);
    m_placing = false;
    if (repaint)
        viewport()->update();
}

std::pair<int, int> LogView::Stepped(int row, int line, int lines) {
    const int rows = m_log->rowCount();
    while (lines > 0 && row <= m_bottomRow) {
        const int here = VisualLines(row);
        if (line + lines < here) {
            line += lines;
            break;
        }
        if (row + 1 >= rows) {
            line = std::max(0, here - 1);
            break;
        }
        lines -= here - line;
        ++row;
        line = 0;
    }
    while (lines < 0) {
        if (line + lines >= 0) {
            line += lines;
            break;
        }
        if (row <= 0) {
            line = 0;
            break;
        }
        lines += line + 1;
        --row;
        line = std::max(0, VisualLines(row) - 1);
    }
    return {row, line};
}

void LogView::ScrollByLines(int lines) {
    const auto [row, line] = Stepped(FirstVisibleRow(), m_topLine, lines);
    MoveTo(row, line);
}

bool LogView::WhollyInSight(int row) {
    const int first = FirstVisibleRow();
    if (row < first || (row == first && m_topLine > 0))
        return false;
    const int inSight = LinesInSight();
    int line = -m_topLine;
    for (int before = first; before < row; ++before) {
        line += VisualLines(before);
        // Stops as soon as the rows before it fill the pane, so checking a far-off row costs few
        // layouts.
        if (line >= inSight)
            return false;
    }
    return line + VisualLines(row) <= inSight;
}

// The fast path succeeds only when every character is placed alone and the raw font gives exactly
// one nonzero glyph per character. Then edges[i] is the x of character i's left side and
// edges[length] is the row's width: advances of 7 and 8 for "ab" give 0, 7, 15.
bool LogView::PlaceGlyphs(Row& row) const {
    const qsizetype length = row.text.size();
    for (QChar c : row.text)
        if (!PlacedAlone(c.unicode()))
            return false;
    row.glyphs.resize(length);
    int count = int(length);
    if (!m_rawFont.isValid() ||
        (length > 0 && !m_rawFont.glyphIndexesForChars(row.text.constData(), int(length), row.glyphs.data(), &count)) ||
        count != length || row.glyphs.contains(0)) {
        row.glyphs.clear();
        return false; // a character the font lacks
    }
    const QList<QPointF> advances = m_rawFont.advancesForGlyphIndexes(row.glyphs);
    row.edges.resize(length + 1);
    qreal x = 0;
    for (qsizetype i = 0; i < length; ++i) {
        row.edges[i] = x;
        x += advances[i].x();
    }
    row.edges[length] = x;
    return true;
}

// The full layout, for text the fast path cannot place. It wraps at words or anywhere, runs left
// to right, and has one colour range per entry in colours, each running to the start of the next.
void LogView::LayOutWhole(Row& row) const {
    row.layout = std::make_unique<QTextLayout>(row.text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(Qt::LeftToRight); // the time stamp leads, whatever the text
    row.layout->setTextOption(option);
    row.layout->setCacheEnabled(true);
    QList<QTextLayout::FormatRange> formats;
    for (qsizetype i = 0; i < row.colours.size(); ++i) {
        const int start = row.colours[i].first;
        const int end = i + 1 < row.colours.size() ? row.colours[i + 1].first : int(row.text.size());
        QTextLayout::FormatRange range{start, end - start, {}};
        range.format.setForeground(row.colours[i].second);
        formats.append(range);
    }
    row.layout->setFormats(formats);
}

LogView::Row& LogView::LaidOut(int row) {
    auto cached = m_rows.find(row);
    if (cached != m_rows.end())
        return cached->second;
    Row laidOut;
    // The row's text is the time stamp in white, followed by each non-empty run in its own colour.
    // Empty runs are skipped, so no colour entry covers zero characters.
    const QList<ActivityLog::Run> runs = m_log->RowRuns(row);
    const QString stamp = m_log->RowTimeStamp(row);
    qsizetype length = stamp.size();
    for (const ActivityLog::Run& run : runs)
        length += run.text.size();
    laidOut.text.reserve(length);
    laidOut.text += stamp;
    laidOut.stampLength = int(stamp.size());
    if (laidOut.stampLength > 0)
        laidOut.colours.append({0, QColor(Qt::white)});
    for (const ActivityLog::Run& run : runs) {
        if (run.text.isEmpty())
            continue;
        laidOut.colours.append({int(laidOut.text.size()), QColor::fromRgba(run.colour)});
        laidOut.text += run.text;
    }
    if (!PlaceGlyphs(laidOut))
        LayOutWhole(laidOut);
    // Laid out but not yet wrapped; Wrapped adds the lines for the current width.
    return m_rows.emplace(row, std::move(laidOut)).first->second;
}

LogView::Row& LogView::Wrapped(int row) {
    Row& laidOut = LaidOut(row);
    // Wrap returns at once when the width has not changed, so callers can ask for a row's lines as
    // often as they need.
    Wrap(laidOut, TextWidth());
    return laidOut;
}

void LogView::Wrap(Row& row, int width) const {
    if (row.wrapWidth == width)
        return;
    row.wrapWidth = width;
    row.lineStarts.clear();
    row.segments.clear();
    const int rowHeight = RowHeight();
    // Further visual lines start under the text after the time stamp; a row without one under
    // where the text of its neighbours starts. A pane too narrow for that indents less.
    const auto indent = [&](qreal stampEnd) {
        // Example: a stamp ending at 70 pixels indents by 70 in a 300-pixel pane, but only by 50
        // in a 100-pixel one.
        return std::clamp(row.stampLength > 0 ? stampEnd : m_stampWidth, 0.0, qreal(width) / 2);
    };

    if (row.layout) {
        QTextLayout& layout = *row.layout;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            const int number = int(row.lineStarts.size());
            if (number == 0) {
                line.setLineWidth(width);
                line.setPosition(QPointF(0, 0));
                // The indent is taken from the first line, before any later line uses it for its
                // width and position.
                row.indent = indent(line.cursorToX(row.stampLength));
            } else {
                line.setLineWidth(width - row.indent);
                line.setPosition(QPointF(row.indent, number * rowHeight));
            }
            row.lineStarts.append(line.textStart());
        }
        layout.endLayout();
        if (row.lineStarts.isEmpty())
            row.lineStarts.append(0);
        return;
    }

    const int length = int(row.text.size());
    row.indent = indent(row.edges[row.stampLength]);
    int start = 0;
    do {
        const int number = int(row.lineStarts.size());
        row.lineStarts.append(start);
        if (length == 0)
            break;
        // Example: with edges 0, 7, 15, 22 and 16 pixels of room from 0, the first edge past 16 is
        // 22 at index 3, so end is 2 and two characters fit.
        const qreal room = number == 0 ? width : width - row.indent;
        // The most characters that fit, and then back to the last space, if the line has one;
        // spaces at the break hang past the edge, and a word wider than the line is cut.
        int end = int(std::upper_bound(row.edges.cbegin() + start + 1, row.edges.cend(), row.edges[start] + room) -
                      row.edges.cbegin()) - 1;
        // At least one character per line, so the loop ends even when a single glyph is wider than
        // the room.
        end = std::max(end, start + 1);
        if (end < length) {
            if (row.text[end] == u' ') {
                while (end < length && row.text[end] == u' ')
                    ++end;
            } else {
                int space = end;
                while (space > start && row.text[space - 1] != u' ')
                    --space;
                // With no space on the line, the word is cut at the width.
                if (space > start)
                    end = space;
            }
        }
        // One glyph run per colour that touches the line, with positions measured from the line's
        // first character, so painting only adds the line's x.
        for (qsizetype colour = 0; colour < row.colours.size(); ++colour) {
            const int from = std::max(start, row.colours[colour].first);
            const int to = std::min(end, colour + 1 < row.colours.size() ? row.colours[colour + 1].first : length);
            if (from >= to)
                continue;
            QList<QPointF> positions(to - from);
            for (int i = from; i < to; ++i)
                positions[i - from] = QPointF(row.edges[i] - row.edges[start], 0);
            Segment segment{{}, row.colours[colour].second, number};
            segment.glyphs.setRawFont(m_rawFont);
            segment.glyphs.setGlyphIndexes(row.glyphs.mid(from, to - from));
            segment.glyphs.setPositions(positions);
            row.segments.append(std::move(segment));
        }
        start = end;
    } while (start < length);
}

int LogView::VisualLines(int row) {
    if (row < 0 || row >= m_log->rowCount())
        return 0;
    return Wrapped(row).Lines();
}

int LogView::VisualLineStart(int row, int line) {
    if (row < 0 || row >= m_log->rowCount())
        return -1;
    return Wrapped(row).lineStarts.value(line, -1);
}

// One visual line's text rectangle in viewport coordinates, or an empty rectangle when that line
// is out of sight. On the fast path, trailing spaces are left out.
QRect LogView::VisualLineRect(int row, int line) {
    const int rows = m_log->rowCount();
    if (row < FirstVisibleRow() || row >= rows)
        return {};
    const int rowHeight = RowHeight();
    int top = -m_topLine * rowHeight;
    for (int before = FirstVisibleRow(); before < row; ++before) {
        top += VisualLines(before) * rowHeight;
        if (top >= viewport()->height())
            return {};
    }
    const Row& laidOut = Wrapped(row);
    const int y = top + line * rowHeight;
    if (line < 0 || line >= laidOut.Lines() || y + rowHeight <= 0 || y >= viewport()->height())
        return {};
    qreal x;
    qreal width;
    if (laidOut.layout) {
        const QTextLine textLine = laidOut.layout->lineAt(line);
        x = textLine.x();
        width = textLine.naturalTextWidth();
    } else {
        const int start = laidOut.lineStarts[line];
        int end = laidOut.LineEnd(line);
        while (end > start && laidOut.text[end - 1] == u' ')
            --end;
        x = line > 0 ? laidOut.indent : 0;
        width = laidOut.edges[end] - laidOut.edges[start];
    }
    return QRectF(Margin + x, y, width, rowHeight).toAlignedRect();
}

// The selected span of a row's characters, clamped to length. Example: anchor (2, 5) and cursor
// (4, 3) give row 2 from 5 to its end, row 3 whole, and row 4 from 0 to 3. No selection gives (0,
// 0).
std::pair<int, int> LogView::SelectedIn(int row, int length) const {
    if (m_anchor == m_cursor)
        return {0, 0};
    const auto [from, to] = std::minmax(m_anchor, m_cursor);
    if (row < from.row || row > to.row)
        return {0, 0};
    return {row == from.row ? std::min(from.offset, length) : 0, row == to.row ? std::min(to.offset, length) : length};
}

void LogView::PaintRow(QPainter& p, int row, const Row& laidOut, int top, const QRect& area) const {
    const int rowHeight = RowHeight();
    // The match colour fills the full width behind all of the row's lines.
    if (row == m_match)
        p.fillRect(0, top, viewport()->width(), laidOut.Lines() * rowHeight, MatchBackground);
    const auto [from, to] = SelectedIn(row, int(laidOut.text.size()));

    if (laidOut.layout) {
        QList<QTextLayout::FormatRange> selection;
        if (from < to) {
            QTextLayout::FormatRange range{from, to - from, {}};
            range.format.setBackground(SelectionBackground);
            selection.append(range);
        }
        laidOut.layout->draw(&p, QPointF(Margin, top), selection, area);
        return;
    }

    auto lineInArea = [&](int line) {
        const int y = top + line * rowHeight;
        return y + rowHeight > area.top() && y <= area.bottom();
    };
    for (int line = 0; from < to && line < laidOut.Lines(); ++line) {
        const int start = laidOut.lineStarts[line];
        const int selectedFrom = std::max(from, start);
        const int selectedTo = std::min(to, laidOut.LineEnd(line));
        if (selectedFrom >= selectedTo || !lineInArea(line))
            continue;
        // Turns an edge of the row into x on this visual line: the margin, plus the indent on
        // later lines, minus the line's first edge.
        const qreal x = Margin + (line > 0 ? laidOut.indent : 0) - laidOut.edges[start];
        p.fillRect(QRectF(x + laidOut.edges[selectedFrom], top + line * rowHeight,
                          laidOut.edges[selectedTo] - laidOut.edges[selectedFrom], rowHeight),
                   SelectionBackground);
    }
    for (const Segment& segment : laidOut.segments) {
        if (!lineInArea(segment.line))
            continue;
        p.setPen(segment.colour);
        // Glyphs sit on the baseline, one ascent below the line's top.
        p.drawGlyphRun(QPointF(Margin + (segment.line > 0 ? laidOut.indent : 0),
                               top + segment.line * rowHeight + m_ascent),
                       segment.glyphs);
    }
}

void LogView::paintEvent(QPaintEvent* event) {
    QPainter p(viewport());
    const QRect area = event->rect();
    p.fillRect(area, Qt::black);
    p.setFont(font());

    const int rowHeight = RowHeight();
    const int rows = m_log->rowCount();
    const int first = FirstVisibleRow();
    int row = first;
    // Starts at the top row, shifted up by m_topLine lines, and paints only rows that overlap the
    // exposed area.
    for (int top = -m_topLine * rowHeight; row < rows && top <= area.bottom(); ++row) {
        const Row& laidOut = Wrapped(row);
        const int height = laidOut.Lines() * rowHeight;
        if (top + height > area.top())
            PaintRow(p, row, laidOut, top, area);
        top += height;
    }
    Prune(first, row);
}

void LogView::Prune(int first, int end) {
    // Rows far from sight are laid out again if they come back; the last ones place the bottom.
    if (m_rows.size() <= size_t(4 * (end - first) + 256))
        return;
    std::erase_if(m_rows, [&](const auto& cached) {
        const int row = cached.first;
        return (row < first - 64 || row > end + 64) && row < m_bottomRow;
    });
}

void LogView::resizeEvent(QResizeEvent* event) {
    // Whether to follow is decided before the rows are wrapped to the new width.
    const bool follow = IsAtBottom();
    QAbstractScrollArea::resizeEvent(event);
    if (!isVisible()) {
        m_pending = true; // wrapped again once shown
        return;
    }
    UpdateScrollBarsFollowing(follow);
}

void LogView::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    // What came in while hidden is no flood of the view's.
    m_rowsSinceFrame = 0;
    Refresh();
}

void LogView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        TakeFont();
        // Every cached layout used the old font, so all of them are dropped.
        m_rows.clear();
        if (!isVisible()) {
            m_pending = true; // laid out again once shown
            return;
        }
        UpdateScrollBarsFollowing(IsAtBottom());
        viewport()->update();
    }
}

void LogView::TakeFont() {
    m_rawFont = QRawFont::fromFont(font());
    m_ascent = fontMetrics().ascent();
    const QFontMetricsF metrics(font());
    m_stampWidth = 0;
    // The widest stamp of three sample times; it sets the indent for rows without a stamp of their
    // own.
    for (QTime time : {QTime(0, 0, 0), QTime(12, 0, 0), QTime(23, 59, 59)})
        m_stampWidth = std::max(m_stampWidth, metrics.horizontalAdvance(ActivityLog::TimeStamp(time)));
}

void LogView::scrollContentsBy(int, int) {
    // The bar moved by itself (dragged, or set): to the top of a row, or to the bottom.
    if (m_placing)
        return; // the view moved it and paints if it must
    const QScrollBar* v = verticalScrollBar();
    // A row reached through the bar shows from its first line, except the last row of the range,
    // which shows from the bottom line.
    m_topLine = v->value() >= v->maximum() ? m_bottomLine : 0;
    viewport()->update();
}

bool LogView::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Accepting the override delivers Copy and Select All to keyPressEvent as keys, ahead of
        // any window shortcut bound to the same keys.
        if (key == QKeySequence::Copy || key == QKeySequence::SelectAll) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

bool LogView::eventFilter(QObject* watched, QEvent* event) {
    // The wheel over the bar scrolls as over the text.
    if (watched == verticalScrollBar() && event->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent*>(event));
        return true;
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

void LogView::keyPressEvent(QKeyEvent* event) {
    if (event == QKeySequence::Copy) {
        Copy();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        const int rows = m_log->rowCount();
        m_anchor = {};
        // Select All runs from the start of the log to the end of the last row's text.
        m_cursor = rows > 0 ? TextPoint{rows - 1, int(m_log->data(m_log->index(rows - 1)).toString().size())} : TextPoint{};
        viewport()->update();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Home: MoveTo(0, 0); return;
    case Qt::Key_End: MoveTo(m_bottomRow, m_bottomLine); return;
    default: QAbstractScrollArea::keyPressEvent(event); // lines and pages, as the bar's steps
    }
}

void LogView::wheelEvent(QWheelEvent* event) {
    // A notch scrolls the desktop's lines; a finer wheel adds up until it makes a line.
    const int perLine = std::max(1, 120 / std::max(1, QApplication::wheelScrollLines()));
    m_wheelDelta += event->angleDelta().y();
    const int lines = m_wheelDelta / perLine;
    m_wheelDelta -= lines * perLine;
    if (lines != 0)
        ScrollByLines(-lines);
    event->accept();
}

LogView::TextPoint LogView::PointAt(QPoint position) {
    const int rows = m_log->rowCount();
    if (rows == 0)
        return {};
    const int rowHeight = RowHeight();
    // Above or below the view, the nearest line in sight: dragging there scrolls.
    const int y = std::clamp(position.y(), 0, std::max(0, viewport()->height() - 1));
    int top = -m_topLine * rowHeight;
    for (int row = FirstVisibleRow(); row < rows; ++row) {
        const Row& laidOut = Wrapped(row);
        const int height = laidOut.Lines() * rowHeight;
        if (y < top + height)
            return {row, OffsetAt(laidOut, (y - top) / rowHeight, position.x() - Margin)};
        top += height;
    }
    // Below the last row, the end of its text.
    return {rows - 1, int(Wrapped(rows - 1).text.size())};
}

int LogView::OffsetAt(const Row& row, int line, qreal x) const {
    if (row.layout)
        return row.layout->lineAt(line).xToCursor(x);
    // The character edge nearest to x on that visual line.
    const int start = row.lineStarts[line];
    const int end = row.LineEnd(line);
    // target is x turned into an edge value of the row: the line's first edge plus x, minus the
    // indent on later lines. Example: with edges 0, 7, 15 and a target of 10, the search finds 15,
    // and 10 is nearer 7, so the offset is 1.
    const qreal target = row.edges[start] + x - (line > 0 ? row.indent : 0);
    const auto first = row.edges.cbegin() + start;
    const auto last = row.edges.cbegin() + end + 1;
    const auto after = std::lower_bound(first, last, target);
    // Past the line's end or before its start, the nearer end of the line is used.
    if (after == last)
        return end;
    if (after == first)
        return start;
    const auto before = after - 1;
    return int((target - *before < *after - target ? before : after) - row.edges.cbegin());
}

void LogView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    m_dragPosition = event->position().toPoint();
    m_cursor = PointAt(m_dragPosition);
    // Shift keeps the old anchor, so a click extends the selection.
    if (!(event->modifiers() & Qt::ShiftModifier))
        m_anchor = m_cursor;
    m_selecting = true;
    viewport()->update();
}

void LogView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_selecting || !(event->buttons() & Qt::LeftButton)) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    m_dragPosition = event->position().toPoint();
    m_cursor = PointAt(m_dragPosition);
    const bool outside = m_dragPosition.y() < 0 || m_dragPosition.y() >= viewport()->height();
    // Outside the pane, the timer scrolls the view; once the pointer is back inside, it stops.
    if (outside && !m_dragScroll.isActive())
        m_dragScroll.start(DragScrollMs, this);
    else if (!outside)
        m_dragScroll.stop();
    viewport()->update();
}

void LogView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_selecting) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    m_selecting = false;
    m_dragScroll.stop();
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Where the platform has a selection clipboard, a finished selection is put there as well.
    if (HasSelection() && clipboard->supportsSelection())
        clipboard->setText(SelectedText(), QClipboard::Selection);
}

void LogView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    SelectWordAt(event->position().toPoint());
}

void LogView::SelectWordAt(QPoint position) {
    const TextPoint at = PointAt(position);
    if (at.row >= m_log->rowCount())
        return;
    const QString& text = Wrapped(at.row).text;
    // A word is the run of non-white characters around the offset in the laid-out text, time stamp
    // included.
    int start = std::min(at.offset, int(text.size()));
    int end = start;
    while (start > 0 && !text[start - 1].isSpace())
        --start;
    while (end < text.size() && !text[end].isSpace())
        ++end;
    m_anchor = {at.row, start};
    m_cursor = {at.row, end};
    // Not a drag, so moving the mouse after the double click leaves the selection unchanged.
    m_selecting = false;
    viewport()->update();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (HasSelection() && clipboard->supportsSelection())
        clipboard->setText(SelectedText(), QClipboard::Selection);
}

void LogView::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_dragScroll.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    // Dragged beyond the view: it scrolls a line a tick, and the selection follows.
    ScrollByLines(m_dragPosition.y() < 0 ? -1 : 1);
    m_cursor = PointAt(m_dragPosition);
    viewport()->update();
}

QString LogView::SelectedText() const {
    if (!HasSelection())
        return {};
    const auto [from, to] = std::minmax(m_anchor, m_cursor);
    QStringList lines;
    // The text comes from the model's display data, with rows joined by line breaks.
    for (int row = from.row; row <= to.row && row < m_log->rowCount(); ++row) {
        const QString text = m_log->data(m_log->index(row)).toString();
        const auto [start, end] = SelectedIn(row, int(text.size()));
        lines.append(text.mid(start, end - start));
    }
    return lines.join(QLatin1Char('\n'));
}

void LogView::Copy() const {
    if (HasSelection())
        QGuiApplication::clipboard()->setText(SelectedText());
}

QString LogView::AllText() const {
    QStringList lines;
    lines.reserve(m_log->rowCount());
    for (int row = 0; row < m_log->rowCount(); ++row)
        lines.append(m_log->data(m_log->index(row)).toString());
    return lines.join(QLatin1Char('\n'));
}

void LogView::contextMenuEvent(QContextMenuEvent* event) {
    // popup(), not exec(): no nested event loop while the bots keep running.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* copy = menu->addAction(QStringLiteral("Copy"), this, &LogView::Copy);
    // Copy is offered only while something is selected; Copy All is always offered.
    copy->setEnabled(HasSelection());
    menu->addAction(QStringLiteral("Copy All"), this, [this] { QGuiApplication::clipboard()->setText(AllText()); });
    menu->popup(event->globalPos());
}
