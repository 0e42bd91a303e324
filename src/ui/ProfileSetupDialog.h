#pragma once

#include "bot/ProfileLoader.h"

#include <QDialog>

#include <array>

class BotHost;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// Edits the login settings of the selected profile. The fields always show one slot's settings, and
// Save stores them into that slot's profile and no other; Cancel, Escape or closing the window
// writes nothing.
class ProfileSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit ProfileSetupDialog(BotHost& host, QWidget* parent = nullptr);

    // Shows the window with the selected profile's settings, the keyboard in its first field.
    void Open();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnSettingsRead(int slot);
    void ShowSlot(int slot);
    void Fill(const SetupFields& fields);
    void OnProductChanged(int index);
    void Save();

    // A "Settings" switch shown as a check box; written only when changed, as the fields are.
    struct SwitchBox {
        QCheckBox* box;
        const char* key;
        bool shown = false;
    };

    BotHost& m_host;
    int m_shownSlot = 0;   // whose settings the fields show
    SetupFields m_shown;   // the values as read, so that unchanged fields are saved byte for byte
    int m_productIndex = -1; // the product the version byte field was last filled for
    bool m_selectUsername = false; // opened: select the user name once it has the keyboard
    QLineEdit* m_usernameEdit;
    QLineEdit* m_passwordEdit;
    QCheckBox* m_showPasswordBox;
    std::array<SwitchBox, 2> m_switches;
    QComboBox* m_serverBox;
    QComboBox* m_productBox;
    QLineEdit* m_channelEdit;
    QLineEdit* m_verbyteEdit;
    QPushButton* m_saveButton;
    QPushButton* m_cancelButton;
};
