#include "ui/ProfileSetupDialog.h"

#include "bot/BotHost.h"
#include "bot/ProfileLoader.h"
#include "bot/SettingValues.h"
#include "bot/text/TextCodec.h"
#include "profiles/ChatServers.h"
#include "profiles/IniFile.h"
#include "profiles/Products.h"
#include "profiles/ProfileStore.h"
#include "ui/Notice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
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
        combo->addItem(QLatin1String(product.name), QLatin1String(product.code));
        combo->setItemData(combo->count() - 1, QLatin1String(product.code), Qt::ToolTipRole);
    }
    combo->setCurrentIndex(0);
}

QCheckBox* MakeSwitchBox(QWidget* parent, const char* text, const char* name) {
    auto* box = new QCheckBox(QLatin1String(text), parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

const Product* ProductAt(int index) {
    return index >= 0 && size_t(index) < std::size(Products) ? &Products[index] : nullptr;
}

QString OwnVersionByte(const Product* product) {
    return product ? QLatin1String(product->versionByte) : QString();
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
    // A server may be any host, or host:port; the list only offers the regional ones.
    m_serverBox->setEditable(true);
    m_serverBox->setInsertPolicy(QComboBox::NoInsert);
    // Only the listed products can log on: a list to pick from, never free text.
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
    // Labels name their fields for screen readers and take the keyboard to them on a click.
    static_cast<QLabel*>(form->labelForField(password))->setBuddy(m_passwordEdit);
    m_verbyteEdit->setToolTip(QLatin1String(VersionByteTip));
    form->labelForField(m_verbyteEdit)->setToolTip(QLatin1String(VersionByteTip));

    m_switches = {{
        {MakeSwitchBox(this, "&Reconnect when the connection is lost", "reconnectBox"), "Reconnect"},
        {MakeSwitchBox(this, "Show Channel Talk", "showChannelTalkBox"), "Show Channel Talk"},
    }};

    m_saveButton = new QPushButton(QStringLiteral("&Save"), this);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_saveButton->setDefault(true);
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(m_saveButton, QDialogButtonBox::AcceptRole);
    buttons->addButton(m_cancelButton, QDialogButtonBox::RejectRole);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    for (const SwitchBox& s : m_switches)
        layout->addWidget(s.box);
    layout->addWidget(buttons);

    RefillServers(m_serverBox);
    RefillProducts(m_productBox);

    connect(m_productBox, &QComboBox::currentIndexChanged, this, &ProfileSetupDialog::OnProductChanged);
    connect(m_showPasswordBox, &QCheckBox::toggled, this, [this](bool shown) {
        m_passwordEdit->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    });
    connect(m_saveButton, &QPushButton::clicked, this, &ProfileSetupDialog::Save);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(&m_host, &BotHost::ProfileSettingsRead, this, &ProfileSetupDialog::OnSettingsRead);
    m_usernameEdit->installEventFilter(this);
    resize(380, sizeHint().height());
}

void ProfileSetupDialog::Open() {
    show();
    raise();
    activateWindow();
    // Re-reading reports ProfileSettingsRead, which fills the fields. A read that fails (reported
    // by the host) has still read the login keys: show them rather than another profile's.
    const int slot = m_host.Selection().Current();
    if (!LoadProfile(m_host, slot, m_host.ProfileName(slot), false))
        ShowSlot(slot);
    // Typing starts at the top whatever had the keyboard last time, over the value shown. The
    // window's activation drops a selection made before it: it is made when the field gets the keyboard.
    m_selectUsername = true;
    m_usernameEdit->setFocus(Qt::OtherFocusReason);
    if (m_usernameEdit->hasFocus()) {
        m_selectUsername = false;
        m_usernameEdit->selectAll();
    }
    // A button that had the keyboard when the window was closed would still be the one Enter presses.
    m_saveButton->setDefault(true);
}

bool ProfileSetupDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_usernameEdit && event->type() == QEvent::FocusIn && m_selectUsername) {
        m_selectUsername = false;
        m_usernameEdit->selectAll();
    }
    return QDialog::eventFilter(watched, event);
}

void ProfileSetupDialog::OnSettingsRead(int slot) {
    if (isVisible() && slot == m_host.Selection().Current())
        ShowSlot(slot);
}

void ProfileSetupDialog::ShowSlot(int slot) {
    if (!m_host.Slot(slot) || slot == 0)
        return;
    m_shownSlot = slot;
    m_shown = CurrentSetup(m_host, slot);
    Fill(m_shown);
    for (SwitchBox& s : m_switches) {
        s.shown = ReadIniValue("Settings", s.key, m_host.SettingsPath(slot)) == "True";
        s.box->setChecked(s.shown);
    }
}

void ProfileSetupDialog::Fill(const SetupFields& fields) {
    // Filling is no pick of the operator's: it keeps the version byte as read.
    const QSignalBlocker quiet(m_productBox);
    RefillServers(m_serverBox);
    RefillProducts(m_productBox);
    m_usernameEdit->setText(DecodeBytes(fields.Username));
    m_passwordEdit->setText(DecodeBytes(fields.Password));
    // Editable: a value that is no entry still shows as typed.
    m_serverBox->setCurrentText(DecodeBytes(fields.Server));
    const Product* product = ProductByCode(fields.Product);
    m_productIndex = product ? int(product - Products) : -1;
    m_productBox->setCurrentIndex(m_productIndex);
    // A stored value that is no product shows, unselectable, until one is picked.
    m_productBox->setPlaceholderText(product ? QString() : DecodeBytes(fields.Product));
    m_channelEdit->setText(DecodeBytes(fields.Channel));
    m_verbyteEdit->setText(DecodeBytes(fields.Verbyte));
    // A new profile has a product but no version byte: offer the product's own.
    if (fields.Verbyte.isEmpty())
        m_verbyteEdit->setText(OwnVersionByte(product));
}

void ProfileSetupDialog::OnProductChanged(int index) {
    // A byte the operator typed for the old product stays; the old product's own byte follows.
    const QString typed = m_verbyteEdit->text();
    const QString oldByte = OwnVersionByte(ProductAt(m_productIndex));
    if (typed.isEmpty() || (!oldByte.isEmpty() && typed.compare(oldByte, Qt::CaseInsensitive) == 0))
        m_verbyteEdit->setText(OwnVersionByte(ProductAt(index)));
    m_productIndex = index;
}

void ProfileSetupDialog::Save() {
    const QString productCode = m_productBox->currentData().toString();
    const SetupFields fields{
        .Username = EncodeEdited(m_usernameEdit->text(), m_shown.Username),
        .Password = EncodeEdited(m_passwordEdit->text(), m_shown.Password),
        .Server = EncodeEdited(m_serverBox->currentText(), m_shown.Server),
        .Product = productCode.isEmpty() ? m_shown.Product : productCode.toLatin1(),
        .Channel = EncodeEdited(m_channelEdit->text(), m_shown.Channel),
        .Verbyte = EncodeEdited(m_verbyteEdit->text(), m_shown.Verbyte),
    };
    // A value the program could not use is refused with the reason, and nothing is written.
    const struct {
        const char* key;
        const QByteArray& value;
        QWidget* field;
    } checked[] = {{"Login/Username", fields.Username, m_usernameEdit},
                   {"Login/Password", fields.Password, m_passwordEdit},
                   {"Login/Server", fields.Server, m_serverBox},
                   {"Login/Product", fields.Product, m_productBox},
                   {"Login/Channel", fields.Channel, m_channelEdit},
                   {"Login/Verbyte", fields.Verbyte, m_verbyteEdit}};
    for (const auto& c : checked) {
        QString problem = SettingValueProblem(*FindSettingsKey(c.key), c.value);
        if (problem.isEmpty())
            continue;
        if (c.field == m_productBox)
            problem = QStringLiteral("Choose a product from the list \"Product:\".\n\n") + problem;
        c.field->setFocus(Qt::OtherFocusReason);
        ShowNotice(this, QMessageBox::Critical, QStringLiteral("Halcyon Error"), problem);
        return;
    }
    SaveProfileSetup(m_host, m_shownSlot, m_host.ProfileName(m_shownSlot), fields);
    for (const SwitchBox& s : m_switches)
        if (s.box->isChecked() != s.shown)
            WriteIniValue("Settings", s.key, s.box->isChecked() ? "True" : "False",
                          m_host.SettingsPath(m_shownSlot));
    accept();
}
