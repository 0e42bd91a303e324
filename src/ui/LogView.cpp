#include "ui/LogView.h"

#include "bot/ActivityLog.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {

constexpr int Margin = 3; // pixels left of the text

} // namespace

LogView::LogView(ActivityLog* log, QWidget* parent) : QAbstractScrollArea(parent), m_log(log) {
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Base, Qt::black);
    pal.setColor(QPalette::Window, Qt::black);
    viewport()->setPalette(pal);
    viewport()->setAutoFillBackground(false); // paintEvent fills every pixel
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus); // arrow and page keys scroll it

    connect(m_log, &QAbstractItemModel::rowsInserted, this, &LogView::OnRowsInserted);
    connect(m_log, &QAbstractItemModel::modelReset, this, [this] {
        m_measuredWidth = 0;
        UpdateScrollBars();
        viewport()->update();
    });
    UpdateScrollBars();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

int LogView::RowHeight() const { return std::max(1, fontMetrics().lineSpacing()); }

int LogView::RowsInSight() const { return std::max(1, viewport()->height() / RowHeight()); }

int LogView::FirstVisibleRow() const { return verticalScrollBar()->value(); }

bool LogView::IsAtBottom() const { return verticalScrollBar()->value() >= verticalScrollBar()->maximum(); }

void LogView::OnRowsInserted() {
    const bool follow = IsAtBottom();
    UpdateScrollBars();
    if (follow)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    viewport()->update();
}

void LogView::UpdateScrollBars() {
    // Scrolled by whole rows, so that the range stays small for any number of lines.
    QScrollBar* v = verticalScrollBar();
    const int inSight = RowsInSight();
    v->setRange(0, std::max(0, m_log->rowCount() - inSight));
    v->setPageStep(inSight);
    v->setSingleStep(1);

    QScrollBar* h = horizontalScrollBar();
    const int charWidth = std::max(1, fontMetrics().averageCharWidth());
    const qint64 contentWidth = std::max(qint64(m_log->WidestRow()) * charWidth, m_measuredWidth) + 2 * Margin;
    h->setRange(0, int(std::clamp<qint64>(contentWidth - viewport()->width(), 0, 1 << 30)));
    h->setPageStep(std::max(1, viewport()->width()));
    h->setSingleStep(charWidth * 2);
}

void LogView::paintEvent(QPaintEvent* event) {
    QPainter p(viewport());
    p.fillRect(event->rect(), Qt::black);
    p.setFont(font());

    const QFontMetrics fm = fontMetrics();
    const int rowHeight = RowHeight();
    const int width = viewport()->width();
    const int first = FirstVisibleRow() + event->rect().top() / rowHeight;
    const int last = std::min(m_log->rowCount() - 1, FirstVisibleRow() + event->rect().bottom() / rowHeight);
    const int left = Margin - horizontalScrollBar()->value();

    // Drawn, never laid out as rich text: log text from the network stays plain. A long run is measured
    // and drawn a slice at a time, and only as far as the view reaches.
    constexpr qsizetype Slice = 128;
    auto draw = [&](QStringView text, QColor colour, int& x, int baseline) {
        p.setPen(colour);
        while (!text.isEmpty() && x < width) {
            qsizetype n = std::min(Slice, text.size());
            if (n < text.size() && text[n - 1].isHighSurrogate())
                --n;
            const QString s = QString::fromRawData(text.data(), n);
            const int advance = fm.horizontalAdvance(s);
            if (x + advance > 0)
                p.drawText(QPoint(x, baseline), s);
            x += advance;
            text = text.mid(n);
        }
    };

    const bool atRightEnd = horizontalScrollBar()->value() >= horizontalScrollBar()->maximum();
    qint64 overflow = 0;
    for (int row = first; row <= last; ++row) {
        const int top = (row - FirstVisibleRow()) * rowHeight;
        const int baseline = top + fm.ascent();
        int x = left;
        const QString stamp = m_log->RowTimeStamp(row);
        if (!stamp.isEmpty())
            draw(stamp, Qt::white, x, baseline);
        const QList<ActivityLog::Run> runs = m_log->RowRuns(row);
        for (const ActivityLog::Run& run : runs)
            draw(run.text, QColor::fromRgba(run.colour), x, baseline);
        if (atRightEnd && x >= width) {
            // Scrolled as far as the estimate allows, and the row goes on: measure all of it.
            qint64 full = fm.horizontalAdvance(stamp);
            for (const ActivityLog::Run& run : runs)
                full += fm.horizontalAdvance(QString::fromRawData(run.text.data(), run.text.size()));
            overflow = std::max(overflow, full);
        }
    }
    if (overflow > m_measuredWidth) {
        m_measuredWidth = overflow;
        QMetaObject::invokeMethod(this, &LogView::UpdateScrollBars, Qt::QueuedConnection);
    }
}

void LogView::resizeEvent(QResizeEvent* event) {
    const bool follow = IsAtBottom();
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
    if (follow)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void LogView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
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
