/*
 * Lists the profiles that ListProfiles finds in the host's program folder, one entry each, with
 * the profile name kept in ProfileNameRole and the shown text marked once loaded. Load, Enter or a
 * double click loads the selected profile through LoadNewProfile, and a profile already open in a
 * tab is refused. Create only emits CreateRequested. Each SlotAdded from the host redoes the
 * marks, so a load from anywhere shows here.
 */
#include "ui/ProfileLoaderDialog.h"

#include "bot/BotHost.h"
#include "bot/ProfileLoader.h"
#include "bot/text/TextCodec.h"
#include "profiles/ProfileStore.h"
#include "ui/Notice.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// An entry's profile name; its text may carry the loaded mark.
constexpr int ProfileNameRole = Qt::UserRole;

} // namespace

ProfileLoaderDialog::ProfileLoaderDialog(BotHost& host, QWidget* parent) : QDialog(parent), m_host(host) {
    setWindowTitle(QStringLiteral("Profile Loader"));

    auto* group = new QGroupBox(QStringLiteral("Profiles:"), this);
    m_profileList = new QListWidget(group);
    m_profileList->setObjectName(QStringLiteral("profileList"));
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_profileList);

    m_createButton = new QPushButton(QStringLiteral("&Create Profile"), this);
    m_createButton->setObjectName(QStringLiteral("createButton"));
    m_loadButton = new QPushButton(QStringLiteral("&Load Profile"), this);
    m_loadButton->setObjectName(QStringLiteral("loadButton"));
    m_loadButton->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_createButton);
    buttons->addWidget(m_loadButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);

    connect(m_createButton, &QPushButton::clicked, this, &ProfileLoaderDialog::CreateRequested);
    connect(m_loadButton, &QPushButton::clicked, this, &ProfileLoaderDialog::LoadSelected);
    // Enter in the list reaches the default button, Load; a double click loads too.
    connect(m_profileList, &QListWidget::itemDoubleClicked, this, &ProfileLoaderDialog::LoadSelected);
    // A load from here, by command or at start marks its entry.
    connect(&m_host, &BotHost::SlotAdded, this, &ProfileLoaderDialog::MarkLoaded);
    resize(260, 300);
}

// Refreshing first means profiles added to or removed from the folder since the last opening
// appear as they stand.
void ProfileLoaderDialog::Open() {
    RefreshList();
    show();
    raise();
    activateWindow();
    // Arrow keys pick a profile straight away, and Enter loads the one marked.
    m_profileList->setFocus();
}

// The name kept is the one given, or else the current entry's if it is really selected. The list
// is rebuilt, and that name is selected again if it is still there, otherwise the first row.
// Entries are made without text; MarkLoaded fills it in for all of them.
void ProfileLoaderDialog::RefreshList(const QString& select) {
    QString keep = select;
    if (keep.isEmpty()) {
        const QListWidgetItem* selected = m_profileList->currentItem();
        if (selected && selected->isSelected())
            keep = selected->data(ProfileNameRole).toString();
    }
    m_profileList->clear();
    QListWidgetItem* kept = nullptr;
    for (const QString& name : ListProfiles(m_host.ProgramFolder())) {
        auto* item = new QListWidgetItem(m_profileList);
        item->setData(ProfileNameRole, name);
        if (name == keep)
            kept = item;
    }
    MarkLoaded();
    if (kept)
        m_profileList->setCurrentItem(kept);
    else if (m_profileList->count() > 0)
        m_profileList->setCurrentRow(0);
    // Only a profile just created brings the window forward; a plain refresh leaves the window
    // order alone, and a hidden window stays hidden.
    if (!select.isEmpty() && isVisible()) {
        raise();
        activateWindow();
        m_profileList->setFocus();
    }
}

// Rewrites each entry's text from its stored name, so the mark is set or dropped without losing
// the name; with profile Main loaded, its entry reads "Main (loaded)".
void ProfileLoaderDialog::MarkLoaded() {
    for (int row = 0; row < m_profileList->count(); ++row) {
        QListWidgetItem* item = m_profileList->item(row);
        const QString name = item->data(ProfileNameRole).toString();
        item->setText(IsLoaded(name) ? QStringLiteral("%1 (loaded)").arg(name) : name);
    }
}

// Compares against slots 1 to SlotCount; slot 0 is not checked.
bool ProfileLoaderDialog::IsLoaded(const QString& name) const {
    // The tab captions are the loaded profiles' names.
    for (int slot = 1; slot <= m_host.SlotCount(); ++slot)
        if (m_host.ProfileName(slot) == name)
            return true;
    return false;
}

// Uses the first selected entry and does nothing when none is selected. LoadNewProfile returning 0
// counts as failure, and its error text is shown without blocking.
void ProfileLoaderDialog::LoadSelected() {
    const QList<QListWidgetItem*> selected = m_profileList->selectedItems();
    if (selected.isEmpty())
        return;
    const QString name = selected.first()->data(ProfileNameRole).toString();
    if (IsLoaded(name)) {
        ShowNotice(this, QMessageBox::Information, QStringLiteral("Information"),
                   QStringLiteral("You cannot load an already loaded profile."));
        return;
    }
    QString error;
    if (LoadNewProfile(m_host, name, &error) == 0)
        ShowNotice(this, QMessageBox::Critical, QStringLiteral("Halcyon Error"), error);
}
