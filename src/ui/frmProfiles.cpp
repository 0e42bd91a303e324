#include "ui/frmProfiles.h"

#include "bot/BotHost.h"
#include "bot/TextCodec.h"
#include "profiles/ProfileLoader.h"
#include "profiles/ProfileStore.h"
#include "ui/Notice.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The stored name as bytes; the list shows it decoded.
constexpr int NameRole = Qt::UserRole;

} // namespace

frmProfiles::frmProfiles(BotHost& host, QWidget* parent) : QDialog(parent), m_host(host) {
    setWindowTitle(QStringLiteral("Profile Loader"));

    auto* group = new QGroupBox(QStringLiteral("Profiles:"), this);
    lProfiles = new QListWidget(group);
    lProfiles->setObjectName(QStringLiteral("lProfiles"));
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(lProfiles);

    cmdCreate = new QPushButton(QStringLiteral("&Create Profile"), this);
    cmdCreate->setObjectName(QStringLiteral("cmdCreate"));
    cmdLoad = new QPushButton(QStringLiteral("&Load Profile"), this);
    cmdLoad->setObjectName(QStringLiteral("cmdLoad"));
    cmdLoad->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdCreate);
    buttons->addWidget(cmdLoad);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);

    connect(cmdCreate, &QPushButton::clicked, this, &frmProfiles::CreateRequested);
    connect(cmdLoad, &QPushButton::clicked, this, &frmProfiles::LoadSelected);
    connect(lProfiles, &QListWidget::itemActivated, this, &frmProfiles::LoadSelected);
    resize(260, 300);
}

void frmProfiles::Open() {
    RefreshList();
    show();
    raise();
    activateWindow();
    // Arrow keys pick a profile straight away.
    lProfiles->setFocus();
}

void frmProfiles::RefreshList() {
    lProfiles->clear();
    for (const QByteArray& name : ListProfiles(m_host.ProgramFolder())) {
        auto* item = new QListWidgetItem(DecodeBytes(name), lProfiles);
        item->setData(NameRole, name);
    }
}

void frmProfiles::LoadSelected() {
    const QList<QListWidgetItem*> selected = lProfiles->selectedItems();
    if (selected.isEmpty())
        return;
    const QByteArray name = selected.first()->data(NameRole).toByteArray();
    // The tab captions are the loaded profiles' names.
    for (int slot = 1; slot <= m_host.SlotCount(); ++slot) {
        if (m_host.ProfileName(slot) == name) {
            ShowNotice(this, QMessageBox::Information, QStringLiteral("Information"),
                       QStringLiteral("You cannot load an already loaded profile."));
            return;
        }
    }
    QString error;
    if (LoadNewProfile(m_host, name, &error) == 0)
        ShowNotice(this, QMessageBox::Critical, QStringLiteral("Halcyon Error"), error);
}
