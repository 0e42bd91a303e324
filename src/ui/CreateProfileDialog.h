#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

// Creates a profile from the name the operator types.
class CreateProfileDialog : public QDialog {
    Q_OBJECT
public:
    explicit CreateProfileDialog(const QString& programFolder, QWidget* parent = nullptr);

    // Empties the name field and shows the window.
    void Open();

signals:
    // The stored name of the profile just created.
    void ProfileCreated(const QString& name);

private:
    void Create();

    QString m_programFolder;
    QLineEdit* m_profileNameEdit;
    QPushButton* m_createButton;
};
