#pragma once

#include <QDialog>

class QLineEdit;
class QTableWidget;

// Every in-channel command with the level it needs, how it is typed and what it does, each
// description whole (wrapped, and as the row's tip); the filter keeps the rows that hold its text
// anywhere.
class CommandsDialog : public QDialog {
    Q_OBJECT
public:
    explicit CommandsDialog(QWidget* parent = nullptr);

private:
    void ApplyFilter(const QString& text);

    QLineEdit* m_filter;
    QTableWidget* m_list;
};
