#include "bot/LastSession.h"

#include "bot/BotHost.h"
#include "bot/BotSlot.h"
#include "bot/ProfileLoader.h"
#include "profiles/ProfileName.h"

#include <QDir>
#include <QStandardPaths>
#include <QUrl>

using namespace LogColour;

namespace {

const QString ReopenKey = QStringLiteral("ReopenProfilesAtStart");
const QString ProfilesKey = QStringLiteral("OpenProfiles");
const QString ProfileNameKey = QStringLiteral("Name");
const QString ConnectedKey = QStringLiteral("Connected");

// Logged on, on its way, waiting for its turn to log on, or waiting to try again: the operator
// wants it connected.
bool WasConnected(const BotSlot& slot) {
    if (slot.waitingToLogOn || slot.reconnectTimer.isActive())
        return true;
    switch (slot.status.state) {
    case SlotState::Connecting:
    case SlotState::LoggedOn:
    case SlotState::InChannel: return true;
    case SlotState::Offline:
    case SlotState::Error:
        return false;
    }
    return false;
}

// Each profiles folder keeps its own list: a portable copy and the installed program may both
// have a profile of the same name. A folder's path is one key of the file, its slashes escaped.
QString FolderGroup(const BotHost& host) {
    const QString folder = QDir(ProfilesFolder(host.ProgramFolder())).absolutePath();
    return QStringLiteral("Folder ") + QString::fromLatin1(QUrl::toPercentEncoding(folder));
}

} // namespace

LastSession::LastSession(const QString& configFile) : m_settings(configFile, QSettings::IniFormat) {}

QString LastSession::DefaultFile() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/Halcyon.ini");
}

bool LastSession::ReopenAtStart() const { return m_settings.value(ReopenKey, true).toBool(); }

void LastSession::SetReopenAtStart(bool on) {
    m_settings.setValue(ReopenKey, on);
    m_settings.sync();
}

void LastSession::Remember(const BotHost& host) {
    // A window that loaded nothing (its profiles ran elsewhere, or it was opened only for a look)
    // must not wipe out the list of the one that did.
    if (host.SlotCount() == 0)
        return;
    m_settings.beginGroup(FolderGroup(host));
    m_settings.remove(ProfilesKey);
    m_settings.beginWriteArray(ProfilesKey, host.SlotCount());
    for (int slot = 1; slot <= host.SlotCount(); ++slot) {
        m_settings.setArrayIndex(slot - 1);
        m_settings.setValue(ProfileNameKey, host.ProfileName(slot));
        m_settings.setValue(ConnectedKey, WasConnected(*host.Slot(slot)));
    }
    m_settings.endArray();
    m_settings.endGroup();
    // Earlier versions kept one list for all folders; this folder has taken it over.
    m_settings.remove(ProfilesKey);
    m_settings.sync();
}

void LastSession::Reopen(BotHost& host) {
    if (!ReopenAtStart())
        return;
    struct Entry {
        QString name;
        bool connect;
    };
    QList<Entry> entries;
    const QString group = FolderGroup(host);
    // A folder without a list of its own yet takes the one list that earlier versions kept.
    const bool ownList = m_settings.childGroups().contains(group);
    if (ownList)
        m_settings.beginGroup(group);
    const int count = m_settings.beginReadArray(ProfilesKey);
    for (int i = 0; i < std::min(count, MaxProfiles); ++i) {
        m_settings.setArrayIndex(i);
        entries.append({m_settings.value(ProfileNameKey).toString(), m_settings.value(ConnectedKey).toBool()});
    }
    m_settings.endArray();
    if (ownList)
        m_settings.endGroup();
    if (count > MaxProfiles)
        host.WriteLog(0, {{Red, QStringLiteral("(BOT) Only the first %1 of the %2 profiles open at the last close "
                                               "are reopened.")
                                    .arg(MaxProfiles)
                                    .arg(count)}});
    for (const Entry& entry : std::as_const(entries)) {
        QString why;
        const int slot = LoadNewProfile(host, entry.name, &why);
        if (slot == 0) {
            host.WriteLog(0, {{Red, QStringLiteral("(BOT) The profile \"%1\" was not reopened: %2").arg(entry.name, why)}});
            continue;
        }
        if (entry.connect)
            host.ConnectSlot(slot, false);
    }
}
