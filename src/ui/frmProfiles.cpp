/*
 * Lists the profiles found in the host's program folder and loads the chosen one into the host.
 * Open refreshes the list before showing it. LoadSelected refuses a name that is already loaded in
 * a slot; otherwise it calls LoadNewProfile and shows that call's error text when it returns 0.
 * The Create button only emits CreateRequested, so showing a creation window is left to whoever
 * connects to it.
 */
#include "ui/frmProfiles.h"

#include "bot/BotHost.h"
#include "bot/ProfileLoader.h"
#include "bot/TextCodec.h"
#include "profiles/ProfileStore.h"
#include "ui/Notice.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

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
    // Enter in the list reaches the default button, Load; a double click loads too.
    connect(lProfiles, &QListWidget::itemDoubleClicked, this, &frmProfiles::LoadSelected);
    resize(260, 300);
}

void frmProfiles::Open() {
    RefreshList();
    show();
    raise();
    activateWindow();
    // Arrow keys pick a profile straight away, and Enter loads the one marked.
    lProfiles->setFocus();
}

void frmProfiles::RefreshList() {
    const QListWidgetItem* selected = lProfiles->currentItem();
    // Only a current item that is also selected is remembered, so a leftover cursor with no
    // selection does not steer the new marking.
    const QString keep = selected && selected->isSelected() ? selected->text() : QString();
    lProfiles->clear();
    lProfiles->addItems(ListProfiles(m_host.ProgramFolder()));
    // After the refill, the remembered name is marked again if it still exists; otherwise the
    // first row is marked. For example, if "Main" was deleted and the list is now "Alt", "Test",
    // then "Alt" is marked. An empty folder leaves nothing marked.
    const QList<QListWidgetItem*> found = lProfiles->findItems(keep, Qt::MatchExactly);
    if (!found.isEmpty())
        lProfiles->setCurrentItem(found.first());
    else if (lProfiles->count() > 0)
        lProfiles->setCurrentRow(0);
}

void frmProfiles::LoadSelected() {
    // With nothing selected, for example in an empty list, both Load and a double click do
    // nothing.
    const QList<QListWidgetItem*> selected = lProfiles->selectedItems();
    if (selected.isEmpty())
        return;
    const QString name = selected.first()->text();
    // The tab captions are the loaded profiles' names.
    for (int slot = 1; slot <= m_host.SlotCount(); ++slot) {
        if (m_host.ProfileName(slot) == name) {
            ShowNotice(this, QMessageBox::Information, QStringLiteral("Information"),
                       QStringLiteral("You cannot load an already loaded profile."));
            return;
        }
    }
    QString error;
    // A return of 0 means no profile was loaded, and LoadNewProfile has filled error with the
    // reason.
    if (LoadNewProfile(m_host, name, &error) == 0)
        ShowNotice(this, QMessageBox::Critical, QStringLiteral("Halcyon Error"), error);
}
