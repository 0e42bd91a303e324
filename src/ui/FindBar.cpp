/*
 * Builds the search row for the log, hidden until opened. It searches through the LogView returned
 * by the given function at each search, so the bar follows whichever log is on show. Keys reach it
 * two ways: a filter on the text field catches Enter and Shift+Enter before the field handles
 * them, and the bar's own key handler takes Escape. The mark lives in the LogView; the bar only
 * picks the starting row and asks the log's model for the next matching row.
 */
#include "ui/FindBar.h"

#include "bot/log/ActivityLog.h"
#include "ui/LogView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

FindBar::FindBar(std::function<LogView*()> shownLog, QWidget* parent)
    : QWidget(parent), m_shownLog(std::move(shownLog)) {
    setObjectName(QStringLiteral("FindBar"));
    auto* label = new QLabel(QStringLiteral("Find:"), this);
    m_findText = new QLineEdit(this);
    m_findText->setObjectName(QStringLiteral("findText"));
    m_findText->setClearButtonEnabled(true);
    // Lets eventFilter see the field's keys first, so Enter searches instead of reaching the line
    // edit.
    m_findText->installEventFilter(this);
    m_foundLabel = new QLabel(this);
    m_foundLabel->setObjectName(QStringLiteral("foundLabel"));
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("closeFindButton"));
    close->setText(QStringLiteral("Close"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &FindBar::Close);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    layout->addWidget(m_findText, 1);
    layout->addWidget(m_foundLabel);
    layout->addWidget(close);
    hide();
}

void FindBar::Open() {
    show();
    m_findText->setFocus(Qt::ShortcutFocusReason);
    m_findText->selectAll();
}

void FindBar::Close() {
    // The function can return no view; in that case only the bar itself is cleared.
    if (LogView* view = m_shownLog())
        view->ShowMatch(-1);
    m_foundLabel->clear();
    hide();
    emit Closed();
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_findText && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            Find(!(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FindBar::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        Close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FindBar::Find(bool forward) {
    LogView* view = m_shownLog();
    if (!view || m_findText->text().isEmpty())
        return;
    // A search starts next to the current mark, or, with no mark, at the first or last row in
    // sight.
    const int mark = view->MatchRow();
    int from;
    if (mark >= 0)
        from = forward ? mark + 1 : mark - 1;
    else
        from = forward ? view->FirstVisibleRow() : view->LastVisibleRow();
    const int rows = view->Log()->rowCount();
    // Wraps the start into the log: with 10 rows, a forward search from a mark on row 9 starts at
    // row 0, and a backward one from row 0 starts at row 9.
    if (rows > 0)
        from = (from % rows + rows) % rows;
    const int row = view->Log()->FindRow(m_findText->text(), from, forward);
    view->ShowMatch(row);
    m_foundLabel->setText(row < 0 ? QStringLiteral("Not found") : QString());
}
