/*
 * Paints a Roster's rows straight onto a scroll area's viewport, with a header view above it that
 * supplies the column titles and positions. The roster's Changed signal only starts a single-shot
 * frame timer. When the timer fires, Refresh takes the roster's change, resets the scroll range
 * and repaints only the band of lines in sight that it can reach. paintEvent gets each row's
 * laid-out texts from TextsOf and each product's badge from BadgeOf, both cached in hashes that
 * are emptied when they grow large or the font changes. Tool tips and the context menu map a
 * viewport point to a row through RowAt, and menu choices leave as the UserActionChosen signal.
 */
#include "ui/RosterView.h"

#include "bot/channel/Roster.h"
#include "bot/text/TextCodec.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QToolTip>

#include <cmath>

#include <algorithm>

namespace {

constexpr int Margin = 3; // pixels left of a column's text
constexpr int Gap = 3;    // pixels between the marks and the name
// Badges of products no game calls its own: a server may make up any code.
constexpr int MaxBadges = 64;

// FindProduct matches a roster code against code byte for byte; a code not in the table still gets
// a badge, in OtherProduct's grey.
struct Product {
    const char* code;
    const char* name;
    QRgb colour; // of the game's family, so that a channel's mix shows at a glance
};
constexpr QRgb StarCraft = qRgb(46, 88, 150);
constexpr QRgb Warcraft2 = qRgb(150, 92, 30);
constexpr QRgb Warcraft3 = qRgb(40, 120, 56);
constexpr QRgb Diablo = qRgb(140, 30, 30);
constexpr QRgb OtherProduct = qRgb(96, 96, 96);
constexpr Product Products[] = {
    {"STAR", "StarCraft", StarCraft},
    {"SEXP", "StarCraft: Brood War", StarCraft},
    {"JSTR", "StarCraft (Japan)", StarCraft},
    {"SSHR", "StarCraft Shareware", StarCraft},
    {"W2BN", "Warcraft II: Battle.net Edition", Warcraft2},
    {"WAR3", "Warcraft III: Reign of Chaos", Warcraft3},
    {"W3XP", "Warcraft III: The Frozen Throne", Warcraft3},
    {"D2DV", "Diablo II", Diablo},
    {"D2XP", "Diablo II: Lord of Destruction", Diablo},
    {"DRTL", "Diablo", Diablo},
    {"DSHR", "Diablo Shareware", Diablo},
    {"CHAT", "Chat client", OtherProduct},
};

// A linear search over the twelve entries; nullptr for an unlisted code, which callers turn into
// the grey badge and a tip showing the bare code.
const Product* FindProduct(const QByteArray& code) {
    for (const Product& product : Products)
        if (code == product.code)
            return &product;
    return nullptr;
}

// The code as shown: it comes from the network, so only printable ASCII.
QString ShownCode(const QByteArray& code) {
    // Each byte becomes exactly one character, so a four-byte code shows as four characters; a tab
    // byte, for example, shows as '?'.
    QString text;
    for (const char c : code)
        text += c >= 0x20 && c < 0x7F ? QChar::fromLatin1(c) : QChar(u'?');
    return text;
}

// The tool tip lists flags in this order, one line for each of these bits that is set.
const struct {
    quint8 flag;
    const char* text;
} FlagTexts[] = {
    {Roster::ServerAdministrator, "Server administrator"},
    {Roster::ChannelOperator, "Channel operator"},
    {Roster::AccountOperator, "Account operator of the channel"},
    {Roster::Speaker, "Speaker"},
    {Roster::Squelched, "Squelched"},
    {Roster::Guest, "Guest"},
};

// Three quarters of the widget font, bold. A font set in pixels reports a point size of -1, so its
// pixel size is scaled instead, never below 6: 10 px gives 7 px, and 7 px gives 6.
QFont BadgeFont(QFont font) {
    font.setBold(true);
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 0.75);
    else
        font.setPixelSize(std::max(6, font.pixelSize() * 3 / 4));
    return font;
}

// A five-pointed star in gold, the mark of every kind of operator.
void PaintOperatorMark(QPainter& p, const QRectF& box) {
    // The ten points alternate between the outer and inner radius, 36 degrees apart, starting
    // straight up at -90 degrees. The half pixel taken off the outer radius keeps the 1 px pen
    // inside the box: a 14 px box gives radii 6.5 and about 2.9.
    const QPointF centre = box.center();
    const qreal outer = std::min(box.width(), box.height()) / 2 - 0.5;
    const qreal inner = outer * 0.45;
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        const qreal angle = -M_PI / 2 + i * M_PI / 5;
        const qreal radius = i % 2 ? inner : outer;
        star << centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
    }
    // Saved and restored so the antialiasing, pen and brush do not carry over to the name and ping
    // drawn afterwards with the same painter.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(150, 100, 0), 1));
    p.setBrush(QColor(250, 196, 30));
    p.drawPolygon(star);
    p.restore();
}

} // namespace

// The header is a bare QHeaderView over an empty two-column model, so it holds only titles and
// geometry; paintEvent reads the column positions from it. Column 0 stretches, and column 1 is
// fixed and sized by LayoutHeader.
RosterView::RosterView(Roster* roster, QWidget* parent) : QAbstractScrollArea(parent), m_roster(roster) {
    auto* titles = new QStandardItemModel(0, 2, this);
    titles->setHorizontalHeaderLabels({QStringLiteral("Username"), QStringLiteral("Ping")});
    m_header = new QHeaderView(Qt::Horizontal, this);
    m_header->setModel(titles);
    m_header->setSectionsClickable(false);
    m_header->setStretchLastSection(false);
    m_header->setSectionResizeMode(0, QHeaderView::Stretch);
    m_header->setSectionResizeMode(1, QHeaderView::Fixed);
    // A resized column moves where names and pings are painted, so the whole viewport is
    // repainted.
    connect(m_header, &QHeaderView::sectionResized, viewport(), qOverload<>(&QWidget::update));

    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);

    // One single-shot timer gathers any number of Changed signals. While it runs, OnChanged does
    // not restart it, so a burst costs at most one Refresh every FrameMs.
    m_frame.setSingleShot(true);
    m_frame.setInterval(FrameMs);
    connect(&m_frame, &QTimer::timeout, this, [this] { Refresh(); });
    connect(m_roster, &Roster::Changed, this, &RosterView::OnChanged);
    // The header goes first: its viewport margin changes the viewport height that RowsInSight, and
    // so the scroll range, depends on.
    LayoutHeader();
    UpdateScrollRange();
}

// Line spacing plus two pixels, and at least 1, so the divisions in RowsInSight, RowAt and
// paintEvent never divide by zero.
int RosterView::RowHeight() const { return std::max(1, fontMetrics().lineSpacing() + 2); }

// Counts whole rows only, and at least 1, so a viewport shorter than one row still pages by one
// row.
int RosterView::RowsInSight() const { return std::max(1, viewport()->height() / RowHeight()); }

// The scroll bar counts rows, not pixels: its value is the index of the top line.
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

// A negative value from TakeChange means there is nothing to draw; with all, drawing starts from
// row 0 regardless.
void RosterView::Refresh(bool all) {
    int changedFrom = m_roster->TakeChange();
    if (all)
        changedFrom = 0;
    if (changedFrom < 0)
        return;
    // The top row is read before UpdateScrollRange, which can move the scroll bar when rows have
    // gone. If it moved, every line in sight has shifted and the whole viewport is repainted.
    const int first = FirstVisibleRow();
    UpdateScrollRange();
    // Only the lines that showed a row before or show one now can have changed, and only those in
    // sight: under a flood of joins and leaves that is a line or two, not the whole view.
    const int end = std::min(std::max(m_shownRows, m_roster->rowCount()), first + RowsInSight() + 1);
    // end above uses the larger of the old and new row counts, so lines whose row has just gone
    // are cleared as well.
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

// The header sits in the viewport's top margin at its hinted height; the ping column is made wide
// enough for six digits plus both margins.
void RosterView::LayoutHeader() {
    const int header = m_header->sizeHint().height();
    setViewportMargins(0, header, 0, 0);
    const QRect area = viewport()->geometry();
    m_header->setGeometry(area.left(), area.top() - header, area.width(), header);
    m_header->resizeSection(1, fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 2 * Margin);
}

// The maximum is the top row that puts the last row at the bottom. For example, 50 rows with 20 in
// sight give 0 to 30; fewer rows than fit give 0, and there is no scrolling.
void RosterView::UpdateScrollRange() {
    QScrollBar* v = verticalScrollBar();
    const int inSight = RowsInSight();
    v->setRange(0, std::max(0, m_roster->rowCount() - inSight));
    v->setPageStep(inSight);
    v->setSingleStep(1);
}

// Keyed by the roster's row id rather than the row index, so a cached entry stays with its user
// while rows above it join or leave.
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

// One width for every badge: the code W3XP in the badge font plus 6 pixels. Because every badge is
// the same width, the names that follow line up.
int RosterView::BadgeWidth() const {
    return QFontMetrics(BadgeFont(font())).horizontalAdvance(QStringLiteral("W3XP")) + 6;
}

// A full cache is emptied rather than trimmed; only a channel showing more than 64 distinct codes
// reaches the limit.
const QPixmap& RosterView::BadgeOf(quint32 code) {
    auto cached = m_badges.find(code);
    if (cached != m_badges.end())
        return *cached;
    if (m_badges.size() >= MaxBadges)
        m_badges.clear();
    const QByteArray text = Roster::ProductText(code);
    const Product* known = FindProduct(text);
    // The pixmap is made in device pixels and tagged with the ratio, so it stays sharp on dense
    // screens; at ratio 2, a 40 by 14 badge is 80 by 28 pixels.
    const qreal ratio = devicePixelRatioF();
    // Four pixels shorter than a row, which together with the top + 2 offset in paintEvent centres
    // the badge in its line.
    const QSize size(BadgeWidth(), std::max(1, RowHeight() - 4));
    QPixmap badge(size * ratio);
    badge.setDevicePixelRatio(ratio);
    badge.fill(Qt::transparent);
    QPainter p(&badge);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(known ? known->colour : OtherProduct));
    const QRectF area(QPointF(0, 0), QSizeF(size));
    p.drawRoundedRect(area, 3, 3);
    p.setPen(Qt::white);
    p.setFont(BadgeFont(font()));
    p.drawText(area, Qt::AlignCenter, ShownCode(text));
    p.end();
    return *m_badges.insert(code, badge);
}

// Returns rich text; white-space:pre keeps runs of spaces in a name as they are.
QString RosterView::ToolTipOf(int row) const {
    // Names come from the network: escaped, so that they show as they are.
    QStringList lines{DecodeBytes(m_roster->NameAt(row)).toHtmlEscaped()};
    const quint8 flags = m_roster->FlagsAt(row);
    for (const auto& flag : FlagTexts)
        if (flags & flag.flag)
            lines << QString::fromLatin1(flag.text);
    const QByteArray code = m_roster->ProductAt(row);
    // A row with no product code gets no product line.
    if (!code.isEmpty()) {
        const QString shown = ShownCode(code).toHtmlEscaped();
        const Product* known = FindProduct(code);
        // A known code reads, for example, "Diablo II (D2DV)"; an unknown code appears alone.
        lines << (known ? QStringLiteral("%1 (%2)").arg(QString::fromLatin1(known->name), shown) : shown);
    }
    return QStringLiteral("<p style='white-space:pre'>") + lines.join(QStringLiteral("<br>")) +
           QStringLiteral("</p>");
}

// Only tool tip events are handled here. Passing the row's rect to showText keeps the tip while
// the pointer stays on that line and hides it when the pointer leaves. Over no row, any shown tip
// is hidden and the event is still consumed.
bool RosterView::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip)
        return QAbstractScrollArea::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const int row = RowAt(help->pos());
    if (row < 0) {
        QToolTip::hideText();
        return true;
    }
    const QRect line(0, (row - FirstVisibleRow()) * RowHeight(), viewport()->width(), RowHeight());
    QToolTip::showText(help->globalPos(), ToolTipOf(row), viewport(), line);
    return true;
}

// Only rows that meet the exposed rect are painted. With RowHeight 16 and top row 10, a rect from
// y 32 to 63 paints rows 12 and 13. last is clamped to the roster's last row, so an empty roster
// paints nothing.
void RosterView::paintEvent(QPaintEvent* event) {
    QPainter p(viewport());
    p.setPen(palette().color(QPalette::Text));
    const int rowHeight = RowHeight();
    const int first = FirstVisibleRow() + event->rect().top() / rowHeight;
    const int last = std::min(m_roster->rowCount() - 1, FirstVisibleRow() + event->rect().bottom() / rowHeight);
    const int columnLeft = m_header->sectionViewportPosition(0) + Margin;
    const int columnWidth = m_header->sectionSize(0) - 2 * Margin;
    // Every name starts at the same place, marked or not, so the column reads straight down.
    const int markSize = rowHeight - 2;
    const int badgeLeft = columnLeft + markSize + Gap;
    const int nameLeft = badgeLeft + BadgeWidth() + Gap;
    const int pingLeft = m_header->sectionViewportPosition(1) + Margin;
    const int pingWidth = m_header->sectionSize(1) - 2 * Margin;
    // Centres the font's line spacing in the row; the two extra pixels in RowHeight leave one
    // pixel above the text.
    const int textTop = (rowHeight - fontMetrics().lineSpacing()) / 2;
    for (int row = first; row <= last; ++row) {
        const int top = (row - FirstVisibleRow()) * rowHeight;
        const RowTexts& texts = TextsOf(row);
        // The clip keeps a long name out of the ping column; it is set again for the ping before
        // the ping is drawn.
        p.setClipRect(columnLeft, top, columnWidth, rowHeight);
        if (m_roster->FlagsAt(row) & Roster::OperatorFlags)
            PaintOperatorMark(p, QRectF(columnLeft, top + 1, markSize, markSize));
        // A zero product code draws no badge, but the name still starts at nameLeft.
        if (const quint32 product = m_roster->ProductCodeAt(row))
            p.drawPixmap(badgeLeft, top + 2, BadgeOf(product));
        p.drawStaticText(nameLeft, top + textTop, texts.name);
        p.setClipRect(pingLeft, top, pingWidth, rowHeight);
        p.drawStaticText(pingLeft, top + textTop, texts.ping);
    }
}

// A new viewport height changes RowsInSight, so the scroll range is recomputed to follow it.
void RosterView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    LayoutHeader();
    UpdateScrollRange();
}

void RosterView::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    // Whatever changed while hidden.
    viewport()->update();
    // With all, rows in sight are redrawn from row 0 even if the roster reports no new change,
    // covering what OnChanged skipped while the view was hidden.
    Refresh(true);
}

void RosterView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    // A new font changes the row height, text layout and badge size, so both caches are dropped
    // and everything is laid out again.
    if (event->type() == QEvent::FontChange) {
        m_texts.clear();
        m_badges.clear();
        LayoutHeader();
        UpdateScrollRange();
        viewport()->update();
    }
}

// Rows are painted from the scroll bar's value, so any scroll repaints the viewport instead of
// shifting pixels.
void RosterView::scrollContentsBy(int, int) { viewport()->update(); }

void RosterView::contextMenuEvent(QContextMenuEvent* event) {
    const int row = RowAt(viewport()->mapFromGlobal(event->globalPos()));
    // A right click below the last row, or over no row, shows no menu.
    if (row < 0)
        return;
    const QByteArray name = m_roster->NameAt(row);
    // popup(), not exec(): no nested event loop while the bots keep running.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("userMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Each action keeps its own copy of the name and duration, so a choice made after the roster
    // has changed still names the user who was clicked.
    auto add = [this, menu, name](QMenu* to, const QString& text, UserAction action, const QByteArray& duration = {}) {
        to->addAction(text, this, [this, action, name, duration] { emit UserActionChosen(action, name, duration); });
    };
    add(menu, QStringLiteral("&Whois"), UserAction::Whois);
    add(menu, QStringLiteral("&Kick"), UserAction::Kick);
    add(menu, QStringLiteral("&Ban..."), UserAction::Ban);
    QMenu* temporary = menu->addMenu(QStringLiteral("&Temporary Ban"));
    temporary->setObjectName(QStringLiteral("temporaryBanMenu"));
    for (const auto& [text, duration] : {std::pair{"10 minutes...", "10m"}, {"1 hour...", "1h"},
                                         {"1 day...", "1d"}, {"7 days...", "7d"}})
        add(temporary, QLatin1String(text), UserAction::TemporaryBan, duration);
    add(menu, QStringLiteral("Add to &Safelist"), UserAction::Safelist);
    menu->addSeparator();
    const QString shown = DecodeBytes(name);
    // Copy gives the decoded name, while the other actions send the raw bytes.
    menu->addAction(QStringLiteral("&Copy Name"), this, [shown] { QGuiApplication::clipboard()->setText(shown); });
    menu->popup(event->globalPos());
}
