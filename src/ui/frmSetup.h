#pragma once

#include "bot/ProfileLoader.h"

#include <QDialog>

class BotHost;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// Edits the login settings of the selected profile. The fields always show one slot's settings, and
// Save stores them into that slot's profile and no other.
class frmSetup : public QDialog {
    Q_OBJECT
public:
    explicit frmSetup(BotHost& host, QWidget* parent = nullptr);

    // Shows the window and re-reads the selected profile, which fills the fields.
    void Open();

private:
    void OnSettingsRead(int slot);
    void Fill(const SetupFields& fields);
    void Save();

    BotHost& m_host;
    int m_shownSlot = 0;   // whose settings the fields show
    bool m_shownReconnect = false;
    SetupFields m_shown;   // the values as read, so that unchanged fields are saved byte for byte
    QLineEdit* txtUsername;
    QLineEdit* txtPassword;
    QCheckBox* chkShow;
    QCheckBox* chkReconnect;
    QComboBox* txtServer;
    QComboBox* cmbGame;
    QLineEdit* txtChannel;
    QLineEdit* txtVerbyte;
    QPushButton* cmdSave;
};
