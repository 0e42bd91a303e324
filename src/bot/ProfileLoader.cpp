/*
 * Loads bot profiles into numbered slots of the host. LoadNewProfile checks the name, takes the
 * profile's lock file, appends a slot and hands it to LoadProfile, which on a new slot starts the
 * log and calls LoadLists before reading the settings. LoadLists attaches shared lists, reads each
 * list file into the slot and schedules the temporary bans. SaveProfileSetup and CurrentSetup move
 * the login fields between the setup window and the settings file or the slot's client.
 */
#include "bot/ProfileLoader.h"

#include "bot/BotHost.h"
#include "bot/BotSlot.h"
#include "bot/ListSharing.h"
#include "bot/SettingsLook.h"
#include "bot/SlotTimers.h"
#include "profiles/IniFile.h"
#include "profiles/ListFile.h"
#include "profiles/ProfileName.h"
#include "profiles/ProfileStore.h"

#include <QDateTime>
#include <QDir>
#include <QLockFile>

using namespace LogColour;

namespace {

// Holds the profile's lock file for as long as the program runs, or says who holds it. A lock left
// by a process that is gone is taken over.
std::unique_ptr<QLockFile> LockProfile(const QString& programFolder, const QString& name, QString* error) {
    auto lock = std::make_unique<QLockFile>(ProfileLockFile(programFolder, name));
    // A bot holds its profile for days: only a dead holder makes a lock stale, never its age.
    lock->setStaleLockTime(0);
    // A zero timeout tries once without waiting, so a held profile is refused at once instead of
    // blocking the caller.
    if (lock->tryLock(0))
        return lock;
    qint64 pid = 0;
    QString host;
    QString program;
    // The holder is named only when another process holds the lock and its details can be read;
    // any other failure is reported as a lock file that cannot be written.
    if (lock->error() == QLockFile::LockFailedError && lock->getLockInfo(&pid, &host, &program))
        *error = QStringLiteral("The profile \"%1\" is in use by %2 (process %3 on %4); a profile runs in one "
                                "program at a time.")
                     .arg(name, program.isEmpty() ? QStringLiteral("another program") : program)
                     .arg(pid)
                     .arg(host);
    else
        *error = QStringLiteral("The profile \"%1\" could not be locked for this program: %2 cannot be written.")
                     .arg(name, QDir::toNativeSeparators(ProfileLockFile(programFolder, name)));
    return nullptr;
}

} // namespace

bool LoadProfile(BotHost& host, int slotIndex, const QString& profileName, bool newSlot) {
    BotSlot* slot = host.Slot(slotIndex);
    QString reason;
    // Slot 0 and missing slots are refused too; reason stays empty unless the name check failed,
    // and that picks the message shown.
    if (!slot || slotIndex == 0 || !IsValidProfileName(profileName, &reason)) {
        host.ReportLoadFailure(slotIndex, reason.isEmpty() ? QStringLiteral("There is no such slot.") : reason);
        return false;
    }
    if (newSlot) {
        slot->activityLog.Clear();
        host.LogLine(slotIndex, Green, QStringLiteral("Loaded profile."));
        host.WriteLog(slotIndex, {{DarkGreen, QString()}});
        LoadLists(host, slotIndex);
    }
    return host.ReadSettings(slotIndex);
}

void LoadLists(BotHost& host, int slotIndex) {
    BotSlot* slot = slotIndex > 0 ? host.Slot(slotIndex) : nullptr;
    if (!slot)
        return;
    // A profile on a shared set reads the set's lists as this process last knew them.
    if (ListSharing* sharing = host.Sharing())
        sharing->Attach(slotIndex);
    const auto path = [&](const char* fileName) { return host.ListPath(slotIndex, fileName); };
    // These six files are read through ListOf; the bound profiles and the temporary bans are read
    // separately below.
    for (const char* fileName : {ListFileName::Database, ListFileName::TagBan, ListFileName::Banned,
                                 ListFileName::Safelist, ListFileName::Locked, ListFileName::Phraseban})
        LoadList(*slot->ListOf(fileName), path(fileName));
    LoadList(slot->boundProfiles, path(ListFileName::Binded));
    TextList tempBans;
    LoadList(tempBans, path(ListFileName::TempBans));
    // Assign is given the present time in UTC and returns how many lines it skipped; any nonzero
    // count is logged in red.
    if (const int skipped = slot->tempBans.Assign(tempBans, QDateTime::currentDateTimeUtc()))
        host.WriteLog(slotIndex, {{Red, QStringLiteral("(%1) %2: %3 lines were skipped, each broken, naming no user "
                                                       "name or ending more than a year from now.")
                                            .arg(slotIndex)
                                            .arg(QLatin1String(ListFileName::TempBans))
                                            .arg(skipped)}});
    // Scheduled only after the bans are assigned, so the timer works from the list just loaded.
    host.Timers().ScheduleTempBans(*slot);
}

int LoadNewProfile(BotHost& host, const QString& typedName, QString* error) {
    QString reason;
    const auto refuse = [&](const QString& why) {
        if (error)
            *error = why;
        return 0;
    };
    // The name is checked in its normalized form, but FindProfile is given it as typed.
    if (!IsValidProfileName(NormalizeProfileName(typedName), &reason))
        return refuse(reason);
    const QString name = FindProfile(host.ProgramFolder(), typedName);
    if (name.isEmpty())
        return refuse(QStringLiteral("There is no profile \"%1\".").arg(typedName));
    // Slots are numbered from 1, and the name compared is the one FindProfile returned.
    for (int slot = 1; slot <= host.SlotCount(); ++slot)
        if (host.ProfileName(slot) == name)
            return refuse(QStringLiteral("You cannot load an already loaded profile."));
    // The lock is taken before the slot is added, so a refused lock leaves no slot behind; once
    // the slot exists it owns the lock.
    std::unique_ptr<QLockFile> lock = LockProfile(host.ProgramFolder(), name, &reason);
    if (!lock)
        return refuse(reason);
    const int slot = host.AppendSlot(name);
    host.Slot(slot)->profileLock = std::move(lock);
    // The slot is returned whatever LoadProfile returns; a failure there is reported through the
    // host.
    LoadProfile(host, slot, name, true);
    return slot;
}

void SaveProfileSetup(BotHost& host, int slotIndex, const QString& profileName, const SetupFields& fields) {
    BotSlot* slot = host.Slot(slotIndex);
    if (!slot || slotIndex == 0 || !IsValidProfileName(profileName))
        return;
    // Each field is written to the profile's settings file, then the slot reads its logon settings
    // again so its client uses them.
    const QString settings = SettingsFile(host.ProgramFolder(), profileName);
    WriteIniValue("Login", "Username", fields.Username, settings);
    WriteIniValue("Login", "Password", fields.Password, settings);
    WriteIniValue("Login", "Server", fields.Server, settings);
    WriteIniValue("Login", "Product", fields.Product, settings);
    WriteIniValue("Login", "Channel", fields.Channel, settings);
    WriteIniValue("Login", "Verbyte", fields.Verbyte, settings);
    host.Settings().ReadLogon(*slot);
}

SetupFields CurrentSetup(const BotHost& host, int slotIndex) {
    const BotSlot* slot = host.Slot(slotIndex);
    if (!slot)
        return {};
    // Read from the slot's client, so the window shows the values in use at this moment.
    const BNCS& c = slot->bncs;
    return {c.Username, c.Password, c.Server, c.Product, c.Channel, c.Verbyte};
}
