#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QPixmap>
#include <QStaticText>
#include <QTimer>

class QHeaderView;
class Roster;

// Shows one slot's channel roster in two columns, "Username" and "Ping": one fixed-height line per
// user, painted straight from the roster and only the rows in sight. Before each name a painted
// star marks a channel operator and a badge shows the product's four-letter code; hovering over a
// row tells its flags and product in words. Changes are gathered and drawn
// at most once a frame, and only when they reach the rows in sight; a hidden view does no work
// until it is shown. So a flood of joins and leaves costs the view next to nothing per event.
class RosterView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int FrameMs = 33;

    explicit RosterView(Roster* roster, QWidget* parent = nullptr);

    Roster* Model() const { return m_roster; }
    QHeaderView* Header() const { return m_header; }
    int RowHeight() const;
    int FirstVisibleRow() const;
    // The row under a point of the viewport; -1 for none.
    int RowAt(QPoint point) const;
    // Whether the view has taken in every change of the roster (changes wait for the next frame).
    bool IsCurrent() const;

    // What the operator can do to a user from the row's menu; a temporary ban comes with its
    // duration ("10m", "1h", ...).
    enum class UserAction { Whois, Kick, Ban, TemporaryBan, Safelist };

signals:
    void UserActionChosen(RosterView::UserAction action, const QByteArray& name, const QByteArray& duration);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void OnChanged();
    // Takes in the roster's change; with all, redraws every row in sight whatever changed.
    void Refresh(bool all = false);
    void LayoutHeader();
    void UpdateScrollRange();
    int RowsInSight() const;
    struct RowTexts {
        QStaticText name;
        QStaticText ping;
    };
    const RowTexts& TextsOf(int row);
    // The product's badge, painted once per product and font.
    const QPixmap& BadgeOf(quint32 product);
    int BadgeWidth() const;
    QString ToolTipOf(int row) const;

    Roster* m_roster;
    QHeaderView* m_header;
    QTimer m_frame;
    int m_shownRows = 0;    // the roster's rows at the last frame
    QHash<quint64, RowTexts> m_texts; // laid-out texts of the rows lately in sight, by row id
    QHash<quint32, QPixmap> m_badges;  // by product code; a few in any real channel
};
