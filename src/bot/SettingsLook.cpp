/*
 * Keeps, for each slot, its settings file's path and the moderation switches drawn from that file,
 * and decides when the file must be looked at again. Switches serves the rules at every event. It
 * reuses the switches it holds while the connection's read count and the program's own
 * settings-write count stand still, and a clock limits looks during a flood. Read goes through the
 * settings cache, while ReadLogon and ReadAll read the file directly into the slot's client.
 * ReadAll checks the queue wait before using it and reports the outcome through SettingsRead or
 * SettingsFailed.
 */
#include "bot/SettingsLook.h"

#include "bot/BotSlot.h"
#include "bot/SettingValues.h"
#include "bot/text/Numbers.h"
#include "profiles/IniFile.h"
#include "profiles/ProfileName.h"

// The vector starts with one entry so that slot numbers index it directly, with slot 0 left empty.
// The clock starts here, so lookedAt holds milliseconds since construction.
SettingsLook::SettingsLook(const QString& programFolder) : m_programFolder(programFolder), m_slots(1) {
    m_clock.start();
}

// Slots beyond the end grow the vector; skipped slot numbers get entries with an empty path.
void SettingsLook::AddSlot(int slot, const QString& path) {
    if (size_t(slot) >= m_slots.size())
        m_slots.resize(size_t(slot) + 1);
    m_slots[size_t(slot)].path = path;
}

// Slot 0, a negative slot or one never added falls back to the file of a profile without a name.
QString SettingsLook::Path(int slot) const {
    return slot > 0 && size_t(slot) < m_slots.size() ? m_slots[size_t(slot)].path : SettingsFile(m_programFolder, {});
}

const ModerationSwitches& SettingsLook::Switches(const BotSlot& slot) {
    // A slot outside the vector gets default-constructed switches, shared by every such call.
    static const ModerationSwitches none;
    if (slot.Index <= 0 || size_t(slot.Index) >= m_slots.size())
        return none;
    SlotSwitches& s = m_slots[size_t(slot.Index)];
    const quint64 reads = slot.bncs.ChatReads();
    // True once the file has been looked at and this program has written no settings since then.
    const bool unwritten = s.looked && s.writes == IniWriteCount();
    if (unwritten && s.reads == reads)
        return s.switches;
    // An edit by another program is seen within a look's interval: under a flood the server's
    // bytes come hundreds of times a second, and a look at the file costs more than the rules.
    const qint64 now = m_clock.elapsed();
    // A new read within LookMs of the last look keeps the switches and only notes the read.
    // Example: after a look at 1000 ms, a read at 1300 ms reuses the switches, and a read at 1600
    // ms looks again.
    if (unwritten && now - s.lookedAt < LookMs) {
        s.reads = reads;
        return s.switches;
    }
    s.lookedAt = now;
    const SettingsCache::Parsed& parsed = m_cache.Values(s.path);
    // The cache's parse version changes only when it parsed the file again, so the switches are
    // rebuilt only then.
    if (parsed.version != s.version) {
        s.switches = ModerationSwitches::From(parsed.values);
        s.version = parsed.version;
    }
    s.looked = true;
    s.reads = reads;
    // Any settings write of this program after this point makes unwritten false, so it forces a
    // look whatever the clock says.
    s.writes = IniWriteCount();
    return s.switches;
}

QByteArray SettingsLook::Read(int slot, const char* section, const char* key) {
    return m_cache.Read(section, key, Path(slot));
}

void SettingsLook::ReadLogon(BotSlot& slot) {
    const QString settings = Path(slot.Index);
    BNCS& client = slot.bncs;
    client.Username = ReadIniValue("Login", "Username", settings);
    client.Password = ReadIniValue("Login", "Password", settings);
    client.Server = ReadIniValue("Login", "Server", settings);
    // Product is upper-cased, and PingType is always reset to "Normal" rather than read from the
    // file.
    client.Product = ReadIniValue("Login", "Product", settings).toUpper();
    client.Channel = ReadIniValue("Login", "Channel", settings);
    client.Verbyte = ReadIniValue("Login", "Verbyte", settings);
    client.PingType = "Normal";
    slot.moderation.trigger = ReadIniValue("Settings", "Trigger", settings);
}

bool SettingsLook::ReadAll(BotSlot& slot) {
    ReadLogon(slot);
    const QString settings = Path(slot.Index);
    // Also the realm password, which a profile may set for realms that want another one.
    const QByteArray realmPassword = ReadIniValue("Login", "Realm Password", settings);
    // An empty or absent realm password falls back to the client's default.
    slot.bncs.RealmPassword = realmPassword.isEmpty() ? BNCS::DefaultRealmPassword : realmPassword;

    const QByteArray queueWait = ReadIniValue("Settings", "Queue Wait", settings);
    // The logon values are already copied by this point, so a failure here leaves them in the
    // client.
    if (const QString problem = SettingValueProblem(*FindSettingsKey("Settings/Queue Wait"), queueWait);
        !problem.isEmpty()) {
        emit SettingsFailed(slot.Index, problem);
        return false;
    }
    // This runs only after SettingValueProblem accepted the value. An empty value leaves the
    // queue's current wait unchanged.
    if (!queueWait.isEmpty())
        slot.outputQueue.SetWait(int(*RoundedNumber(queueWait)));
    emit SettingsRead(slot.Index);
    return true;
}
