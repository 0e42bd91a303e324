#include "ui/RosterView.h"

#include "bot/channel/Roster.h"
#include "bot/text/TextCodec.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>

#include <algorithm>

namespace {

constexpr int Margin = 3; // pixels left of a column's text

} // namespace

RosterView::RosterView(Roster* roster, QWidget* parent) : QAbstractScrollArea(parent), m_roster(roster) {
    auto* titles = new QStandardItemModel(0, 2, this);
    titles->setHorizontalHeaderLabels({QStringLiteral("Username"), QStringLiteral("Ping")});
    m_header = new QHeaderView(Qt::Horizontal, this);
    m_header->setModel(titles);
    m_header->setSectionsClickable(false);
    m_header->setStretchLastSection(false);
    m_header->setSectionResizeMode(0, QHeaderView::Stretch);
    m_header->setSectionResizeMode(1, QHeaderView::Fixed);
    connect(m_header, &QHeaderView::sectionResized, viewport(), qOverload<>(&QWidget::update));

    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);

    m_frame.setSingleShot(true);
    m_frame.setInterval(FrameMs);
    connect(&m_frame, &QTimer::timeout, this, [this] { Refresh(); });
    connect(m_roster, &Roster::Changed, this, &RosterView::OnChanged);
    LayoutHeader();
    UpdateScrollRange();
}

int RosterView::RowHeight() const { return std::max(1, fontMetrics().lineSpacing() + 2); }

int RosterView::RowsInSight() const { return std::max(1, viewport()->height() / RowHeight()); }

int RosterView::FirstVisibleRow() const { return verticalScrollBar()->value(); }

int RosterView::RowAt(QPoint point) const {
    const int row = FirstVisibleRow() + point.y() / RowHeight();
    return point.y() >= 0 && row < m_roster->rowCount() ? row : -1;
}

bool RosterView::IsCurrent() const { return !m_roster->HasChange(); }

void RosterView::OnChanged() {
    // Hidden, the view leaves the change with the roster until it is shown.
    if (isVisible() && !m_frame.isActive())
        m_frame.start();
}

void RosterView::Refresh(bool all) {
    int changedFrom = m_roster->TakeChange();
    if (all)
        changedFrom = 0;
    if (changedFrom < 0)
        return;
    const int first = FirstVisibleRow();
    UpdateScrollRange();
    // Only the lines that showed a row before or show one now can have changed, and only those in
    // sight: under a flood of joins and leaves that is a line or two, not the whole view.
    const int end = std::min(std::max(m_shownRows, m_roster->rowCount()), first + RowsInSight() + 1);
    m_shownRows = m_roster->rowCount();
    const int rowHeight = RowHeight();
    if (FirstVisibleRow() != first)
        viewport()->update();
    else if (changedFrom < end)
        viewport()->update(0, (std::max(changedFrom, first) - first) * rowHeight, viewport()->width(),
                           (end - std::max(changedFrom, first)) * rowHeight);
    // Texts of rows that are gone, or far from sight, are laid out again when needed.
    if (m_texts.size() > 4 * RowsInSight() + 64)
        m_texts.clear();
}

void RosterView::LayoutHeader() {
    const int header = m_header->sizeHint().height();
    setViewportMargins(0, header, 0, 0);
    const QRect area = viewport()->geometry();
    m_header->setGeometry(area.left(), area.top() - header, area.width(), header);
    m_header->resizeSection(1, fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 2 * Margin);
}

void RosterView::UpdateScrollRange() {
    QScrollBar* v = verticalScrollBar();
    const int inSight = RowsInSight();
    v->setRange(0, std::max(0, m_roster->rowCount() - inSight));
    v->setPageStep(inSight);
    v->setSingleStep(1);
}

const RosterView::RowTexts& RosterView::TextsOf(int row) {
    const quint64 id = m_roster->IdAt(row);
    auto cached = m_texts.find(id);
    if (cached == m_texts.end()) {
        // Names come from the network: always plain text.
        auto laidOut = [](const QString& text) {
            QStaticText staticText(text);
            staticText.setTextFormat(Qt::PlainText);
            staticText.setPerformanceHint(QStaticText::AggressiveCaching);
            return staticText;
        };
        cached = m_texts.insert(id, {laidOut(DecodeBytes(m_roster->NameAt(row))),
                                     laidOut(QString::number(m_roster->PingAt(row)))});
    }
    return *cached;
}

void RosterView::paintEvent(QPaintEvent* event) {
    QPainter p(viewport());
    p.setPen(palette().color(QPalette::Text));
    const int rowHeight = RowHeight();
    const int first = FirstVisibleRow() + event->rect().top() / rowHeight;
    const int last = std::min(m_roster->rowCount() - 1, FirstVisibleRow() + event->rect().bottom() / rowHeight);
    const int nameLeft = m_header->sectionViewportPosition(0) + Margin;
    const int nameWidth = m_header->sectionSize(0) - 2 * Margin;
    const int pingLeft = m_header->sectionViewportPosition(1) + Margin;
    const int pingWidth = m_header->sectionSize(1) - 2 * Margin;
    const int textTop = (rowHeight - fontMetrics().lineSpacing()) / 2;
    for (int row = first; row <= last; ++row) {
        const int top = (row - FirstVisibleRow()) * rowHeight;
        const RowTexts& texts = TextsOf(row);
        p.setClipRect(nameLeft, top, nameWidth, rowHeight);
        p.drawStaticText(nameLeft, top + textTop, texts.name);
        p.setClipRect(pingLeft, top, pingWidth, rowHeight);
        p.drawStaticText(pingLeft, top + textTop, texts.ping);
    }
}

void RosterView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    LayoutHeader();
    UpdateScrollRange();
}

void RosterView::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    // Whatever changed while hidden.
    viewport()->update();
    Refresh(true);
}

void RosterView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        m_texts.clear();
        LayoutHeader();
        UpdateScrollRange();
        viewport()->update();
    }
}

void RosterView::scrollContentsBy(int, int) { viewport()->update(); }

void RosterView::contextMenuEvent(QContextMenuEvent* event) {
    const int row = RowAt(viewport()->mapFromGlobal(event->globalPos()));
    if (row < 0)
        return;
    const QString name = DecodeBytes(m_roster->NameAt(row));
    // popup(), not exec(): no nested event loop while the bots keep running.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Copy Name"), this, [name] { QGuiApplication::clipboard()->setText(name); });
    menu->popup(event->globalPos());
}
