#pragma once

#include <QDialog>

#include <vector>

struct AddedCommand;

class QLineEdit;
class QTableWidget;

// Every in-channel command with the level it needs, how it is typed and what it does, each
// description whole (wrapped, and as the row's tip); the filter keeps the rows that hold its text
// anywhere.
class CommandsDialog : public QDialog {
    Q_OBJECT
public:
    explicit CommandsDialog(QWidget* parent = nullptr);

    // The commands that the selected profile's scripts add, listed after the built-in ones with
    // their script's name.
    void ShowScriptCommands(const std::vector<const AddedCommand*>& commands);

private:
    void AddRow(const QString& name, int level, const QString& syntax, const QString& description);
    void ApplyFilter(const QString& text);

    QLineEdit* m_filter;
    QTableWidget* m_list;
};
