#include "ui/ProfileSetupDialog.h"

#include "bot/BotHost.h"
#include "bot/ProfileLoader.h"
#include "bot/text/TextCodec.h"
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

QComboBox* MakeCombo(QWidget* parent, const char* name) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert); // typing a value never adds an entry
    return combo;
}

template <size_t N>
void Refill(QComboBox* combo, const char* const (&entries)[N]) {
    combo->clear();
    for (const char* entry : entries)
        combo->addItem(QLatin1String(entry));
    combo->setCurrentIndex(0);
}

} // namespace

ProfileSetupDialog::ProfileSetupDialog(BotHost& host, QWidget* parent) : QDialog(parent), m_host(host) {
    setWindowTitle(QStringLiteral("Profile Setup"));

    auto* group = new QGroupBox(QStringLiteral("Login:"), this);
    m_usernameEdit = MakeLine(group, "usernameEdit");
    m_passwordEdit = MakeLine(group, "passwordEdit");
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    m_showPasswordBox = new QCheckBox(QStringLiteral("Show"), group);
    m_showPasswordBox->setObjectName(QStringLiteral("showPasswordBox"));
    m_serverBox = MakeCombo(group, "serverBox");
    m_productBox = MakeCombo(group, "productBox");
    m_channelEdit = MakeLine(group, "channelEdit");
    m_verbyteEdit = MakeLine(group, "verbyteEdit");

    auto* password = new QHBoxLayout;
    password->addWidget(m_passwordEdit, 1);
    password->addWidget(m_showPasswordBox);

    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("Username:"), m_usernameEdit);
    form->addRow(QStringLiteral("Password:"), password);
    form->addRow(QStringLiteral("Battle.net Server:"), m_serverBox);
    form->addRow(QStringLiteral("Product:"), m_productBox);
    form->addRow(QStringLiteral("Channel:"), m_channelEdit);
    form->addRow(QStringLiteral("Verbyte:"), m_verbyteEdit);

    m_reconnectBox = new QCheckBox(QStringLiteral("&Reconnect when the connection is lost"), this);
    m_reconnectBox->setObjectName(QStringLiteral("reconnectBox"));

    m_saveButton = new QPushButton(QStringLiteral("&Save"), this);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_saveButton->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(m_reconnectBox);
    layout->addWidget(m_saveButton, 0, Qt::AlignRight);

    Refill(m_serverBox, RegionalServers);
    Refill(m_productBox, Products);

    connect(m_showPasswordBox, &QCheckBox::toggled, this, [this](bool shown) {
        m_passwordEdit->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    });
    connect(m_saveButton, &QPushButton::clicked, this, &ProfileSetupDialog::Save);
    connect(&m_host, &BotHost::ProfileSettingsRead, this, &ProfileSetupDialog::OnSettingsRead);
    resize(340, sizeHint().height());
}

void ProfileSetupDialog::Open() {
    show();
    raise();
    activateWindow();
    // Re-reading reports ProfileSettingsRead, which fills the fields.
    const int slot = m_host.Selection().Current();
    LoadProfile(m_host, slot, m_host.ProfileName(slot), false);
}

void ProfileSetupDialog::OnSettingsRead(int slot) {
    if (!isVisible() || slot != m_host.Selection().Current())
        return;
    Refill(m_serverBox, RegionalServers);
    Refill(m_productBox, Products);
    m_shownSlot = slot;
    m_shown = CurrentSetup(m_host, slot);
    Fill(m_shown);
    m_shownReconnect = ReadIniValue("Settings", "Reconnect", m_host.SettingsPath(slot)) == "True";
    m_reconnectBox->setChecked(m_shownReconnect);
}

void ProfileSetupDialog::Fill(const SetupFields& fields) {
    m_usernameEdit->setText(DecodeBytes(fields.Username));
    m_passwordEdit->setText(DecodeBytes(fields.Password));
    // Editable: a value that is no entry still shows as typed.
    m_serverBox->setCurrentText(DecodeBytes(fields.Server));
    m_productBox->setCurrentText(DecodeBytes(fields.Product));
    m_channelEdit->setText(DecodeBytes(fields.Channel));
    m_verbyteEdit->setText(DecodeBytes(fields.Verbyte));
}

void ProfileSetupDialog::Save() {
    const SetupFields fields{
        .Username = EncodeEdited(m_usernameEdit->text(), m_shown.Username),
        .Password = EncodeEdited(m_passwordEdit->text(), m_shown.Password),
        .Server = EncodeEdited(m_serverBox->currentText(), m_shown.Server),
        .Product = EncodeEdited(m_productBox->currentText(), m_shown.Product),
        .Channel = EncodeEdited(m_channelEdit->text(), m_shown.Channel),
        .Verbyte = EncodeEdited(m_verbyteEdit->text(), m_shown.Verbyte),
    };
    SaveProfileSetup(m_host, m_shownSlot, m_host.ProfileName(m_shownSlot), fields);
    // Written only when changed, as the other fields are.
    if (m_reconnectBox->isChecked() != m_shownReconnect)
        WriteIniValue("Settings", "Reconnect", m_reconnectBox->isChecked() ? "True" : "False",
                      m_host.SettingsPath(m_shownSlot));
    close();
}
