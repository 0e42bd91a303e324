#include "ui/CommandsDialog.h"

#include "commands/CommandTable.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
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
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("commandList"));
    m_list->setHeaderLabels({QStringLiteral("Command"), QStringLiteral("Level"), QStringLiteral("Syntax"),
                             QStringLiteral("Description")});
    m_list->setRootIsDecorated(false);
    m_list->setSortingEnabled(true);
    for (const CommandEntry& entry : CommandTable()) {
        auto* row = new QTreeWidgetItem(m_list);
        row->setText(0, QLatin1String(entry.name));
        row->setData(1, Qt::DisplayRole, entry.minimum); // sorts as a number
        row->setText(2, QLatin1String(entry.syntax));
        row->setText(3, QLatin1String(entry.description));
    }
    m_list->sortByColumn(0, Qt::AscendingOrder);
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    connect(m_filter, &QLineEdit::textChanged, this, &CommandsDialog::ApplyFilter);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addWidget(m_filter);
    layout->addWidget(m_list, 1);
    resize(760, 480);
}

void CommandsDialog::ApplyFilter(const QString& text) {
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_list->topLevelItem(i);
        bool shown = text.isEmpty();
        for (int column = 0; !shown && column < m_list->columnCount(); ++column)
            shown = row->text(column).contains(text, Qt::CaseInsensitive);
        row->setHidden(!shown);
    }
}
