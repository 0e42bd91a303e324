/*
 * Builds the table of commands and a filter line above it. The built-in commands are loaded at
 * construction, and the commands that scripts add come later, on request. Rows are added while
 * sorting is off, and sorting is switched on afterwards. Any later change to the rows turns
 * sorting off first, because a sorted table moves a row as soon as an item is set in it. Script
 * rows carry a flag in their first cell so they can be removed and replaced as a group, and the
 * filter is applied again after each change.
 */
#include "ui/CommandsDialog.h"

#include "bot/text/TextCodec.h"
#include "commands/AddedCommands.h"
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
    m_list = new QTableWidget(0, 4, this);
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
    for (const CommandEntry& entry : commands)
        AddRow(QLatin1String(entry.name), entry.minimum, QLatin1String(entry.syntax), QLatin1String(entry.description));
    // The table opens sorted by command name; a click on a header sorts by that column, with the
    // level sorting as a number.
    m_list->setSortingEnabled(true);
    m_list->sortByColumn(0, Qt::AscendingOrder);
    QHeaderView* columns = m_list->horizontalHeader();
    // The name, level and syntax columns take the width of their contents; the description takes
    // what is left and wraps in it.
    for (int column = 0; column < 3; ++column)
        columns->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    columns->setSectionResizeMode(3, QHeaderView::Stretch);
    // Rows grow with their wrapped description whenever the window's width changes.
    m_list->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The window keeps the description column wide enough for a few words, so that no word is cut.
    int fixedColumns = 0;
    // Each column counts as the wider of its contents and its header label. sizeHintForColumn is
    // called through the base class, where it is public, and the call still reaches the table's
    // own version. Example: columns of 90, 40 and 220 pixels with an average character of 7 pixels
    // give 350 + 168 pixels, plus both frame edges and the width of the scroll bar.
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

// Appends one row at the end. Every cell carries the description as its tool tip, so hovering over
// any column shows it whole.
void CommandsDialog::AddRow(const QString& name, int level, const QString& syntax, const QString& description) {
    const int row = m_list->rowCount();
    m_list->insertRow(row);
    auto add = [&](int column, QTableWidgetItem* item) {
        item->setToolTip(description);
        m_list->setItem(row, column, item);
    };
    add(0, new QTableWidgetItem(name));
    auto* levelItem = new QTableWidgetItem;
    levelItem->setData(Qt::DisplayRole, level); // sorts as a number
    add(1, levelItem);
    add(2, new QTableWidgetItem(syntax));
    add(3, new QTableWidgetItem(description));
}

void CommandsDialog::ShowScriptCommands(const std::vector<const AddedCommand*>& commands) {
    // Sorting is off while rows change. With it on, the row just appended could move before its
    // flag is set on row rowCount() - 1.
    m_list->setSortingEnabled(false);
    // Rows are removed from the last one back, so taking a row out does not shift the rows still
    // to be checked.
    for (int row = m_list->rowCount() - 1; row >= 0; --row)
        if (m_list->item(row, 0)->data(Qt::UserRole).toBool())
            m_list->removeRow(row);
    for (const AddedCommand* command : commands) {
        AddRow(DecodeBytes(command->name), command->minimum, DecodeBytes(command->syntax),
               QStringLiteral("%1 [script %2]").arg(DecodeBytes(command->description), command->owner));
        // Marks the row as coming from a script, so the next call removes it again.
        m_list->item(m_list->rowCount() - 1, 0)->setData(Qt::UserRole, true);
    }
    m_list->setSortingEnabled(true);
    // New rows start out shown; applying the current filter hides those that do not match it.
    ApplyFilter(m_filter->text());
}

// A row stays shown when the filter is empty or when any of its cells holds the text, in any case:
// "kick" keeps a row whose description says "Kicks the user".
void CommandsDialog::ApplyFilter(const QString& text) {
    for (int row = 0; row < m_list->rowCount(); ++row) {
        bool shown = text.isEmpty();
        for (int column = 0; !shown && column < m_list->columnCount(); ++column)
            shown = m_list->item(row, column)->text().contains(text, Qt::CaseInsensitive);
        m_list->setRowHidden(row, !shown);
    }
}
