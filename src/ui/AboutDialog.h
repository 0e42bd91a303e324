#pragma once

#include <QDialog>

// The program's name, version, purpose and change history.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);

    static const char* const Version;
};
