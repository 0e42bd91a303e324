/*
 * Edits one profile's login settings and its reconnect switch. Open shows the window and asks
 * LoadProfile to re-read the selected slot. The host's ProfileSettingsRead signal then reaches
 * OnSettingsRead, which records the slot and the values as read and fills the fields. Save encodes
 * each field against those recorded values and stores them through SaveProfileSetup for the
 * recorded slot. It writes the reconnect switch only when it differs from what was read. Until a
 * read has arrived, m_shownSlot is still 0.
 */
#include "ui/frmSetup.h"

#include "bot/BotHost.h"
#include "bot/ProfileLoader.h"
#include "bot/TextCodec.h"
#include "profiles/IniFile.h"
#include "profiles/ProfileStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLineEdit* MakeLine(QWidget* parent, const char* name) {
    auto* line = new QLineEdit(parent);
    line->setObjectName(QLatin1String(name));
    return line;
}

// The list offers known values, yet any text can be typed, and Save reads whatever text the box
// shows.
QComboBox* MakeCombo(QWidget* parent, const char* name) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert); // typing a value never adds an entry
    return combo;
}

// Replaces the entries with the array's strings and marks the first. N is taken from the array's
// type, so callers pass no count.
template <size_t N>
void Refill(QComboBox* combo, const char* const (&entries)[N]) {
    combo->clear();
    for (const char* entry : entries)
        combo->addItem(QLatin1String(entry));
    combo->setCurrentIndex(0);
}

} // namespace

frmSetup::frmSetup(BotHost& host, QWidget* parent) : QDialog(parent), m_host(host) {
    setWindowTitle(QStringLiteral("Profile Setup"));

    auto* group = new QGroupBox(QStringLiteral("Login:"), this);
    txtUsername = MakeLine(group, "txtUsername");
    txtPassword = MakeLine(group, "txtPassword");
    txtPassword->setEchoMode(QLineEdit::Password);
    chkShow = new QCheckBox(QStringLiteral("Show"), group);
    chkShow->setObjectName(QStringLiteral("chkShow"));
    txtServer = MakeCombo(group, "txtServer");
    cmbGame = MakeCombo(group, "cmbGame");
    txtChannel = MakeLine(group, "txtChannel");
    txtVerbyte = MakeLine(group, "txtVerbyte");

    auto* password = new QHBoxLayout;
    password->addWidget(txtPassword, 1);
    password->addWidget(chkShow);

    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("Username:"), txtUsername);
    form->addRow(QStringLiteral("Password:"), password);
    form->addRow(QStringLiteral("Battle.net Server:"), txtServer);
    form->addRow(QStringLiteral("Product:"), cmbGame);
    form->addRow(QStringLiteral("Channel:"), txtChannel);
    form->addRow(QStringLiteral("Verbyte:"), txtVerbyte);

    chkReconnect = new QCheckBox(QStringLiteral("&Reconnect when the connection is lost"), this);
    chkReconnect->setObjectName(QStringLiteral("chkReconnect"));

    cmdSave = new QPushButton(QStringLiteral("&Save"), this);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdSave->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(chkReconnect);
    layout->addWidget(cmdSave, 0, Qt::AlignRight);

    // Filled once here so the lists are ready before any settings arrive. OnSettingsRead rebuilds
    // them before each fill.
    Refill(txtServer, RegionalServers);
    Refill(cmbGame, Products);

    // Only the echo mode changes; the password text itself is untouched.
    connect(chkShow, &QCheckBox::toggled, this, [this](bool shown) {
        txtPassword->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    });
    connect(cmdSave, &QPushButton::clicked, this, &frmSetup::Save);
    // Reads of every slot arrive here, and OnSettingsRead ignores the ones this window did not ask
    // for.
    connect(&m_host, &BotHost::ProfileSettingsRead, this, &frmSetup::OnSettingsRead);
    resize(340, sizeHint().height());
}

void frmSetup::Open() {
    show();
    raise();
    activateWindow();
    // Re-reading reports ProfileSettingsRead, which fills the fields.
    const int slot = m_host.Selection().Current();
    LoadProfile(m_host, slot, m_host.ProfileName(slot), false);
}

void frmSetup::OnSettingsRead(int slot) {
    // A read while the window is hidden, or for a slot other than the selected one, is ignored, so
    // the fields never mix two profiles' values.
    if (!isVisible() || slot != m_host.Selection().Current())
        return;
    Refill(txtServer, RegionalServers);
    Refill(cmbGame, Products);
    // Slot and raw values are kept together, so Save writes back to the profile these fields came
    // from.
    m_shownSlot = slot;
    m_shown = CurrentSetup(m_host, slot);
    Fill(m_shown);
    // Only the exact text "True" turns the switch on; any other value, including "true", reads as
    // off.
    m_shownReconnect = ReadIniValue("Settings", "Reconnect", m_host.SettingsPath(slot)) == "True";
    chkReconnect->setChecked(m_shownReconnect);
}

void frmSetup::Fill(const SetupFields& fields) {
    // The stored values are bytes, and DecodeBytes turns each one into editable text.
    txtUsername->setText(DecodeBytes(fields.Username));
    txtPassword->setText(DecodeBytes(fields.Password));
    // Editable: a value that is no entry still shows as typed.
    txtServer->setCurrentText(DecodeBytes(fields.Server));
    cmbGame->setCurrentText(DecodeBytes(fields.Product));
    txtChannel->setText(DecodeBytes(fields.Channel));
    txtVerbyte->setText(DecodeBytes(fields.Verbyte));
}

// Each field is encoded from its current text together with its value as read, which EncodeEdited
// needs in order to keep an untouched field's bytes.
void frmSetup::Save() {
    const SetupFields fields{
        .Username = EncodeEdited(txtUsername->text(), m_shown.Username),
        .Password = EncodeEdited(txtPassword->text(), m_shown.Password),
        .Server = EncodeEdited(txtServer->currentText(), m_shown.Server),
        .Product = EncodeEdited(cmbGame->currentText(), m_shown.Product),
        .Channel = EncodeEdited(txtChannel->text(), m_shown.Channel),
        .Verbyte = EncodeEdited(txtVerbyte->text(), m_shown.Verbyte),
    };
    // Stored into the slot whose values are shown, under that slot's current profile name, even if
    // the selection has moved since Open.
    SaveProfileSetup(m_host, m_shownSlot, m_host.ProfileName(m_shownSlot), fields);
    // Written only when changed, as the other fields are.
    if (chkReconnect->isChecked() != m_shownReconnect)
        WriteIniValue("Settings", "Reconnect", chkReconnect->isChecked() ? "True" : "False",
                      m_host.SettingsPath(m_shownSlot));
    // The window closes after saving; the next Open reads the settings again.
    close();
}
