#include "ui/FindBar.h"

#include "bot/ActivityLog.h"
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
    txtFind = new QLineEdit(this);
    txtFind->setObjectName(QStringLiteral("txtFind"));
    txtFind->setClearButtonEnabled(true);
    txtFind->installEventFilter(this);
    lblFound = new QLabel(this);
    lblFound->setObjectName(QStringLiteral("lblFound"));
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("cmdCloseFind"));
    close->setText(QStringLiteral("Close"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &FindBar::Close);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    layout->addWidget(txtFind, 1);
    layout->addWidget(lblFound);
    layout->addWidget(close);
    hide();
}

void FindBar::Open() {
    show();
    txtFind->setFocus(Qt::ShortcutFocusReason);
    txtFind->selectAll();
}

void FindBar::Close() {
    if (LogView* view = m_shownLog())
        view->ShowMatch(-1);
    lblFound->clear();
    hide();
    emit Closed();
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtFind && event->type() == QEvent::KeyPress) {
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
    if (!view || txtFind->text().isEmpty())
        return;
    const int mark = view->MatchRow();
    int from;
    if (mark >= 0)
        from = forward ? mark + 1 : mark - 1;
    else
        from = forward ? view->FirstVisibleRow() : view->FirstVisibleRow() + view->RowsInSight() - 1;
    const int rows = view->Log()->rowCount();
    if (rows > 0)
        from = (from % rows + rows) % rows;
    const int row = view->Log()->FindRow(txtFind->text(), from, forward);
    view->ShowMatch(row);
    lblFound->setText(row < 0 ? QStringLiteral("Not found") : QString());
}
