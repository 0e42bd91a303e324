#pragma once

#include <QDialog>

#include <functional>

class BotHost;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
struct SetupFields;

// Edits the login settings of the selected profile. It always works on the slot selected in the
// main window at that moment, which the main window tells it through selectedSlot.
class frmSetup : public QDialog {
    Q_OBJECT
public:
    frmSetup(BotHost& host, std::function<int()> selectedSlot, QWidget* parent = nullptr);

    // Shows the window and re-reads the selected profile, which fills the fields.
    void Open();

private:
    void OnSettingsRead(int slot);
    void Fill(const SetupFields& fields);
    void Save();

    BotHost& m_host;
    std::function<int()> m_selectedSlot;
    QLineEdit* txtUsername;
    QLineEdit* txtPassword;
    QCheckBox* chkShow;
    QComboBox* txtServer;
    QComboBox* cmbGame;
    QLineEdit* txtChannel;
    QLineEdit* txtVerbyte;
    QPushButton* cmdSave;
};
