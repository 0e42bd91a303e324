#include "ui/ProfileSetupDialog.h"

#include "bot/BotHost.h"
#include "bot/ProfileLoader.h"
#include "bot/text/TextCodec.h"
#include "profiles/ChatServers.h"
#include "profiles/IniFile.h"
#include "profiles/Products.h"
#include "profiles/ProfileStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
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

void RefillServers(QComboBox* combo) {
    combo->clear();
    for (const char* server : RegionalServers)
        combo->addItem(QLatin1String(server));
    combo->setCurrentIndex(0);
}

// Offered by name; the settings file keeps the code, which each entry's tip shows.
void RefillProducts(QComboBox* combo) {
    combo->clear();
    for (const Product& product : Products) {
        combo->addItem(QLatin1String(product.name));
        combo->setItemData(combo->count() - 1, QLatin1String(product.code), Qt::ToolTipRole);
    }
    combo->setCurrentIndex(0);
}

QCheckBox* MakeSwitchBox(QWidget* parent, const char* text, const char* name) {
    auto* box = new QCheckBox(QLatin1String(text), parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

// A listed name stands for its code; any other text is stored as typed.
QString ProductCode(const QString& text) {
    const Product* product = ProductByName(text);
    return product ? QLatin1String(product->code) : text;
}

const char VersionByteTip[] =
    "The version byte, in hexadecimal digits: the number by which the game tells the server which "
    "release it is. A server refuses a logon whose version byte is not the one it expects for the "
    "product. Picking a product fills in the value of its current release; change it for a server "
    "that expects another.";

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
    m_verbyteEdit->setToolTip(QLatin1String(VersionByteTip));
    form->labelForField(m_verbyteEdit)->setToolTip(QLatin1String(VersionByteTip));

    m_switches = {{
        {MakeSwitchBox(this, "&Reconnect when the connection is lost", "reconnectBox"), "Reconnect"},
        {MakeSwitchBox(this, "Show Channel Talk", "showChannelTalkBox"), "Show Channel Talk"},
    }};

    m_saveButton = new QPushButton(QStringLiteral("&Save"), this);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_saveButton->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    for (const SwitchBox& s : m_switches)
        layout->addWidget(s.box);
    layout->addWidget(m_saveButton, 0, Qt::AlignRight);

    RefillServers(m_serverBox);
    RefillProducts(m_productBox);

    // Only a pick of the operator's: filling the fields from the settings keeps their version byte.
    connect(m_productBox, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && size_t(index) < std::size(Products))
            m_verbyteEdit->setText(QLatin1String(Products[index].versionByte));
    });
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
    RefillServers(m_serverBox);
    RefillProducts(m_productBox);
    m_shownSlot = slot;
    m_shown = CurrentSetup(m_host, slot);
    Fill(m_shown);
    for (SwitchBox& s : m_switches) {
        s.shown = ReadIniValue("Settings", s.key, m_host.SettingsPath(slot)) == "True";
        s.box->setChecked(s.shown);
    }
}

void ProfileSetupDialog::Fill(const SetupFields& fields) {
    m_usernameEdit->setText(DecodeBytes(fields.Username));
    m_passwordEdit->setText(DecodeBytes(fields.Password));
    // Editable: a value that is no entry still shows as typed.
    m_serverBox->setCurrentText(DecodeBytes(fields.Server));
    if (const Product* product = ProductByCode(fields.Product))
        m_productBox->setCurrentIndex(int(product - Products));
    else
        m_productBox->setCurrentText(DecodeBytes(fields.Product));
    m_channelEdit->setText(DecodeBytes(fields.Channel));
    m_verbyteEdit->setText(DecodeBytes(fields.Verbyte));
}

void ProfileSetupDialog::Save() {
    const SetupFields fields{
        .Username = EncodeEdited(m_usernameEdit->text(), m_shown.Username),
        .Password = EncodeEdited(m_passwordEdit->text(), m_shown.Password),
        .Server = EncodeEdited(m_serverBox->currentText(), m_shown.Server),
        .Product = EncodeEdited(ProductCode(m_productBox->currentText()), m_shown.Product),
        .Channel = EncodeEdited(m_channelEdit->text(), m_shown.Channel),
        .Verbyte = EncodeEdited(m_verbyteEdit->text(), m_shown.Verbyte),
    };
    SaveProfileSetup(m_host, m_shownSlot, m_host.ProfileName(m_shownSlot), fields);
    for (const SwitchBox& s : m_switches)
        if (s.box->isChecked() != s.shown)
            WriteIniValue("Settings", s.key, s.box->isChecked() ? "True" : "False",
                          m_host.SettingsPath(m_shownSlot));
    close();
}
