#pragma once

#include <QDialog>

// The program's name, version, purpose and change history.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

    static const char* const Version;
};
