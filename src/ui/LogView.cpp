#include "ui/LogView.h"

#include "bot/log/ActivityLog.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>

namespace {

constexpr int Margin = 3; // pixels left of the text
const QColor MatchBackground(0x30, 0x30, 0x90);

QStaticText PlainText(const QString& text) {
    // Drawn, never laid out as rich text: log text from the network stays plain.
    QStaticText laidOut(text);
    laidOut.setTextFormat(Qt::PlainText);
    laidOut.setPerformanceHint(QStaticText::AggressiveCaching);
    return laidOut;
}

// The log's range grows with every frame while its handle, once the log is long, stays put at the
// bottom: the bar is repainted only when what it shows changes. A repaint for nothing cost about
// a tenth of a flood's frame, its gradients filled by Qt's helper threads.
class SteadyScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

    // A new range and the value that follows it are judged once, by where the handle ends up.
    template <typename Change> void ChangeTogether(Change change) {
        m_together = true;
        change();
        m_together = false;
        if (Look() != m_shown)
            update();
    }

protected:
    void sliderChange(SliderChange change) override {
        if ((change == SliderRangeChange || change == SliderValueChange) && (m_together || Look() == m_shown))
            return;
        QScrollBar::sliderChange(change);
    }
    void paintEvent(QPaintEvent* event) override {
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
    setVerticalScrollBar(new SteadyScrollBar(Qt::Vertical, this));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus); // arrow and page keys scroll it

    m_frame.setSingleShot(true);
    m_frame.setInterval(FrameMs);
    connect(&m_frame, &QTimer::timeout, this, &LogView::Refresh);
    connect(m_log, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        m_rowsSinceFrame += last - first + 1;
        OnRowsInserted();
    });
    connect(m_log, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) { OnRowsRemoved(last - first + 1); });
    connect(m_log, &QAbstractItemModel::modelReset, this, [this] {
        m_rows.clear();
        m_match = -1;
        m_measuredWidth = 0;
        UpdateScrollBars();
        viewport()->update();
    });
    m_rawFont = QRawFont::fromFont(font());
    m_ascent = fontMetrics().ascent();
    UpdateScrollBars();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

int LogView::RowHeight() const { return std::max(1, fontMetrics().lineSpacing()); }

int LogView::RowsInSight() const { return std::max(1, viewport()->height() / RowHeight()); }

int LogView::FirstVisibleRow() const { return verticalScrollBar()->value(); }

bool LogView::IsAtBottom() const { return verticalScrollBar()->value() >= verticalScrollBar()->maximum(); }

void LogView::OnRowsInserted() {
    m_pending = true;
    // Hidden, the view waits to be shown; on show, at most one frame later.
    if (isVisible() && !m_frame.isActive())
        m_frame.start(m_flooded ? FloodFrameMs : FrameMs);
}

void LogView::OnRowsRemoved(int count) {
    // The oldest rows went: what is in sight stays in sight, unless the view follows the bottom.
    m_rows.clear(); // its keys are row numbers
    m_match = m_match >= count ? m_match - count : -1;
    if (!IsAtBottom()) {
        QScrollBar* v = verticalScrollBar();
        v->setValue(std::max(0, v->value() - count));
    }
    OnRowsInserted();
}

void LogView::ShowMatch(int row) {
    m_match = row >= 0 && row < m_log->rowCount() ? row : -1;
    if (m_match >= 0) {
        Refresh(); // the range must hold the row
        QScrollBar* v = verticalScrollBar();
        if (m_match < v->value() || m_match >= v->value() + RowsInSight())
            v->setValue(m_match - RowsInSight() / 2);
    }
    viewport()->update();
}

void LogView::Refresh() {
    if (!m_pending)
        return;
    m_pending = false;
    m_flooded = m_rowsSinceFrame >= RowsInSight();
    m_rowsSinceFrame = 0;
    UpdateScrollBarsFollowing(IsAtBottom());
    viewport()->update();
}

void LogView::UpdateScrollBars() {
    // Scrolled by whole rows, so that the range stays small for any number of lines.
    QScrollBar* v = verticalScrollBar();
    const int inSight = RowsInSight();
    v->setRange(0, std::max(0, m_log->rowCount() - inSight));
    v->setPageStep(inSight);
    v->setSingleStep(1);
    UpdateWidth();
}

void LogView::UpdateScrollBarsFollowing(bool follow) {
    static_cast<SteadyScrollBar*>(verticalScrollBar())->ChangeTogether([&] {
        UpdateScrollBars();
        if (follow)
            verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    });
}

void LogView::UpdateWidth() {
    QScrollBar* h = horizontalScrollBar();
    const int charWidth = std::max(1, fontMetrics().averageCharWidth());
    const qint64 contentWidth = std::max(qint64(m_log->WidestRow()) * charWidth, m_measuredWidth) + 2 * Margin;
    h->setRange(0, int(std::clamp<qint64>(contentWidth - viewport()->width(), 0, 1 << 30)));
    h->setPageStep(std::max(1, viewport()->width()));
    h->setSingleStep(charWidth * 2);
}

bool LogView::PlaceGlyphs(QStringView text, Piece& piece) const {
    // Below the combining marks nothing joins, reorders or changes shape.
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() >= 0x300)
            return false;
    QList<quint32> indexes(text.size());
    int count = int(indexes.size());
    if (!m_rawFont.isValid() || !m_rawFont.glyphIndexesForChars(text.data(), int(text.size()), indexes.data(), &count) ||
        count != indexes.size() || indexes.contains(0))
        return false; // a character the font lacks
    const QList<QPointF> advances = m_rawFont.advancesForGlyphIndexes(indexes);
    QList<QPointF> positions;
    positions.reserve(advances.size());
    qreal x = 0;
    for (const QPointF& advance : advances) {
        positions.append(QPointF(x, 0));
        x += advance.x();
    }
    piece.glyphs.setRawFont(m_rawFont);
    piece.glyphs.setGlyphIndexes(indexes);
    piece.glyphs.setPositions(positions);
    piece.width = int(std::ceil(x));
    return true;
}

const LogView::Row& LogView::LaidOut(int row) {
    auto cached = m_rows.find(row);
    if (cached != m_rows.end())
        return *cached;
    Row laidOut;
    int x = 0;
    auto add = [&](QStringView text, QColor colour) {
        if (text.isEmpty())
            return;
        Piece piece{{}, {}, colour, x, 0};
        if (!PlaceGlyphs(text, piece)) {
            piece.text = PlainText(text.toString());
            piece.width = int(std::ceil(piece.text.size().width()));
        }
        x += piece.width;
        laidOut.pieces.append(std::move(piece));
    };
    add(m_log->RowTimeStamp(row), Qt::white);
    for (const ActivityLog::Run& run : m_log->RowRuns(row))
        add(run.text, QColor::fromRgba(run.colour));
    laidOut.width = x;
    if (x > m_measuredWidth) {
        m_measuredWidth = x;
        QMetaObject::invokeMethod(this, &LogView::UpdateWidth, Qt::QueuedConnection);
    }
    return *m_rows.insert(row, std::move(laidOut));
}

void LogView::paintEvent(QPaintEvent* event) {
    QPainter p(viewport());
    p.fillRect(event->rect(), Qt::black);
    p.setFont(font());

    const int rowHeight = RowHeight();
    const int width = viewport()->width();
    const int first = FirstVisibleRow() + event->rect().top() / rowHeight;
    const int last = std::min(m_log->rowCount() - 1, FirstVisibleRow() + event->rect().bottom() / rowHeight);
    const int left = Margin - horizontalScrollBar()->value();

    for (int row = first; row <= last; ++row) {
        const int top = (row - FirstVisibleRow()) * rowHeight;
        if (row == m_match)
            p.fillRect(0, top, width, rowHeight, MatchBackground);
        for (const Piece& piece : LaidOut(row).pieces) {
            const int x = left + piece.x;
            if (x >= width)
                break;
            if (x + piece.width <= 0)
                continue;
            p.setPen(piece.colour);
            if (piece.glyphs.isEmpty())
                p.drawStaticText(x, top, piece.text);
            else
                p.drawGlyphRun(QPointF(x, top + m_ascent), piece.glyphs);
        }
    }
    // Rows far from sight are laid out again if they come back.
    if (m_rows.size() > 4 * (last - first + 1) + 256) {
        for (auto it = m_rows.begin(); it != m_rows.end();)
            it = (it.key() < first - 64 || it.key() > last + 64) ? m_rows.erase(it) : std::next(it);
    }
}

void LogView::resizeEvent(QResizeEvent* event) {
    const bool follow = IsAtBottom();
    QAbstractScrollArea::resizeEvent(event);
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
        m_rawFont = QRawFont::fromFont(font());
        m_ascent = fontMetrics().ascent();
        m_rows.clear();
        m_measuredWidth = 0;
        UpdateScrollBars();
        viewport()->update();
    }
}

void LogView::scrollContentsBy(int, int) { viewport()->update(); }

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
    menu->addAction(QStringLiteral("Copy All"), this, [this] { QGuiApplication::clipboard()->setText(AllText()); });
    menu->popup(event->globalPos());
}
