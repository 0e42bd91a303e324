#include "ui/CommandsDialog.h"

#include "commands/CommandTable.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

CommandsDialog::CommandsDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Commands"));
    auto* hint = new QLabel(QStringLiteral("Type them in the channel after the trigger, or in the input line after "
                                           "//. A command runs when your access level is at least its level."),
                            this);
    hint->setWordWrap(true);
    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("commandFilter"));
    m_filter->setPlaceholderText(QStringLiteral("Filter"));
    m_filter->setClearButtonEnabled(true);

    const std::span<const CommandEntry> commands = CommandTable();
    m_list = new QTableWidget(int(commands.size()), 4, this);
    m_list->setObjectName(QStringLiteral("commandList"));
    m_list->setHorizontalHeaderLabels({QStringLiteral("Command"), QStringLiteral("Level"), QStringLiteral("Syntax"),
                                       QStringLiteral("Description")});
    m_list->verticalHeader()->hide();
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setShowGrid(false);
    m_list->setAlternatingRowColors(true);
    // A description is read whole: it wraps in its column, never cut with "...".
    m_list->setWordWrap(true);
    m_list->setTextElideMode(Qt::ElideNone);
    int row = 0;
    for (const CommandEntry& entry : commands) {
        const QString description = QLatin1String(entry.description);
        auto add = [&](int column, QTableWidgetItem* item) {
            item->setToolTip(description);
            m_list->setItem(row, column, item);
        };
        add(0, new QTableWidgetItem(QLatin1String(entry.name)));
        auto* level = new QTableWidgetItem;
        level->setData(Qt::DisplayRole, entry.minimum); // sorts as a number
        add(1, level);
        add(2, new QTableWidgetItem(QLatin1String(entry.syntax)));
        add(3, new QTableWidgetItem(description));
        ++row;
    }
    m_list->setSortingEnabled(true);
    m_list->sortByColumn(0, Qt::AscendingOrder);
    QHeaderView* columns = m_list->horizontalHeader();
    for (int column = 0; column < 3; ++column)
        columns->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    columns->setSectionResizeMode(3, QHeaderView::Stretch);
    // Rows grow with their wrapped description whenever the window's width changes.
    m_list->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The window keeps the description column wide enough for a few words, so that no word is cut.
    int fixedColumns = 0;
    for (int column = 0; column < 3; ++column)
        fixedColumns += qMax(static_cast<QAbstractItemView*>(m_list)->sizeHintForColumn(column),
                             columns->sectionSizeHint(column));
    const int descriptionRoom = m_list->fontMetrics().averageCharWidth() * 24;
    m_list->setMinimumWidth(fixedColumns + descriptionRoom + 2 * m_list->frameWidth() +
                            m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list));
    connect(m_filter, &QLineEdit::textChanged, this, &CommandsDialog::ApplyFilter);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addWidget(m_filter);
    layout->addWidget(m_list, 1);
    resize(760, 480);
}

void CommandsDialog::ApplyFilter(const QString& text) {
    for (int row = 0; row < m_list->rowCount(); ++row) {
        bool shown = text.isEmpty();
        for (int column = 0; !shown && column < m_list->columnCount(); ++column)
            shown = m_list->item(row, column)->text().contains(text, Qt::CaseInsensitive);
        m_list->setRowHidden(row, !shown);
    }
}
