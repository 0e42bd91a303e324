#include "bot/ProfileLoader.h"

#include "bot/BotHost.h"
#include "bot/BotSlot.h"
#include "bot/Numbers.h"
#include "profiles/IniFile.h"
#include "profiles/ListFile.h"
#include "profiles/ProfileName.h"

using namespace LogColour;

namespace {

// Copies the "Login" settings and the trigger into the client.
void ReadSettings(BNCS& client, const QString& settings) {
    client.Username = ReadIniValue("Login", "Username", settings);
    client.Password = ReadIniValue("Login", "Password", settings);
    client.Server = ReadIniValue("Login", "Server", settings);
    client.Product = ReadIniValue("Login", "Product", settings).toUpper();
    client.Channel = ReadIniValue("Login", "Channel", settings);
    client.Verbyte = ReadIniValue("Login", "Verbyte", settings);
    client.PingType = "Normal";
    client.Trigger = ReadIniValue("Settings", "Trigger", settings);
}

} // namespace

bool LoadProfile(BotHost& host, int slotIndex, const QString& profileName, bool newSlot) {
    BotSlot* slot = host.Slot(slotIndex);
    if (!slot || slotIndex == 0 || !IsValidProfileName(profileName)) {
        host.ReportLoadFailure(slotIndex);
        return false;
    }
    if (newSlot) {
        slot->rtbLog.Clear();
        host.WriteLog(slotIndex, {{Green, QStringLiteral("Loaded profile.")}});
        host.WriteLog(slotIndex, {{DarkGreen, QString()}});
        const QString folder = host.ProgramFolder();
        LoadList(slot->lDB, ProfileFile(folder, profileName, ListFileName::Database));
        LoadList(slot->lTB, ProfileFile(folder, profileName, ListFileName::TagBan));
        LoadList(slot->lBanned, ProfileFile(folder, profileName, ListFileName::Banned));
        LoadList(slot->lSafe, ProfileFile(folder, profileName, ListFileName::Safelist));
        LoadList(slot->lLocked, ProfileFile(folder, profileName, ListFileName::Locked));
        LoadList(slot->lPB, ProfileFile(folder, profileName, ListFileName::Phraseban));
        LoadList(slot->lMerger, ProfileFile(folder, profileName, ListFileName::Binded));
    }
    const QString settings = SettingsFile(host.ProgramFolder(), profileName);
    ReadSettings(slot->bncs, settings);
    // Also the realm password, which a profile may set for realms that want another one.
    const QByteArray realmPassword = ReadIniValue("Login", "Realm Password", settings);
    slot->bncs.RealmPassword = realmPassword.isEmpty() ? BNCS::DefaultRealmPassword : realmPassword;

    const QByteArray queueWait = ReadIniValue("Settings", "Queue Wait", settings);
    if (!queueWait.isEmpty()) {
        const std::optional<qint64> interval = RoundedNumber(queueWait);
        if (!interval || *interval < 0 || *interval > 65535) {
            host.ReportLoadFailure(slotIndex);
            return false;
        }
        slot->tmrQueue.setInterval(int(*interval));
    }
    host.ReportSettingsRead(slotIndex);
    return true;
}

int LoadNewProfile(BotHost& host, const QString& profileName, QString* error) {
    if (!IsValidProfileName(profileName, error))
        return 0;
    const int slot = host.AppendSlot(profileName);
    LoadProfile(host, slot, profileName, true);
    return slot;
}

void SaveProfileSetup(BotHost& host, int slotIndex, const QString& profileName, const SetupFields& fields) {
    BotSlot* slot = host.Slot(slotIndex);
    if (!slot || slotIndex == 0 || !IsValidProfileName(profileName))
        return;
    const QString settings = SettingsFile(host.ProgramFolder(), profileName);
    WriteIniValue("Login", "Username", fields.Username, settings);
    WriteIniValue("Login", "Password", fields.Password, settings);
    WriteIniValue("Login", "Server", fields.Server, settings);
    WriteIniValue("Login", "Product", fields.Product, settings);
    WriteIniValue("Login", "Channel", fields.Channel, settings);
    WriteIniValue("Login", "Verbyte", fields.Verbyte, settings);
    ReadSettings(slot->bncs, settings);
}

SetupFields CurrentSetup(const BotHost& host, int slotIndex) {
    const BotSlot* slot = host.Slot(slotIndex);
    if (!slot)
        return {};
    const BNCS& c = slot->bncs;
    return {c.Username, c.Password, c.Server, c.Product, c.Channel, c.Verbyte};
}
