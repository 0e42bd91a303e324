#include "bot/LastSession.h"

#include "bot/BotHost.h"
#include "bot/BotSlot.h"
#include "bot/ProfileLoader.h"

#include <QStandardPaths>

using namespace LogColour;

namespace {

const QString ReopenKey = QStringLiteral("ReopenProfilesAtStart");
const QString ProfilesKey = QStringLiteral("OpenProfiles");
const QString ProfileNameKey = QStringLiteral("Name");
const QString ConnectedKey = QStringLiteral("Connected");

// Logged on, on its way, or waiting to try again: the operator wants it connected.
bool WasConnected(const BotSlot& slot) {
    switch (slot.status.state) {
    case SlotState::Connecting:
    case SlotState::LoggedOn:
    case SlotState::InChannel: return true;
    case SlotState::Offline:
    case SlotState::Error: return slot.reconnectTimer.isActive();
    }
    return false;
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
    m_settings.remove(ProfilesKey);
    m_settings.beginWriteArray(ProfilesKey, host.SlotCount());
    for (int slot = 1; slot <= host.SlotCount(); ++slot) {
        m_settings.setArrayIndex(slot - 1);
        m_settings.setValue(ProfileNameKey, host.ProfileName(slot));
        m_settings.setValue(ConnectedKey, WasConnected(*host.Slot(slot)));
    }
    m_settings.endArray();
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
    const int count = m_settings.beginReadArray(ProfilesKey);
    for (int i = 0; i < std::min(count, MaxProfiles); ++i) {
        m_settings.setArrayIndex(i);
        entries.append({m_settings.value(ProfileNameKey).toString(), m_settings.value(ConnectedKey).toBool()});
    }
    m_settings.endArray();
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
