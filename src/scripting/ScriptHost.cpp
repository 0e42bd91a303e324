/*
 * Keeps one SlotScripts per profile slot, keyed by slot number, and acts as the script control
 * that the command processor reaches. Slots are added for each slot present at construction and
 * for each later SlotAdded signal. Describe, Reload and SwitchOff look a slot up through Of and do
 * nothing for an unknown slot. Every slot's scripts share the processor's list of added commands.
 */
#include "scripting/ScriptHost.h"

#include "bot/BotHost.h"
#include "commands/CommandProcessor.h"
#include "scripting/SlotScripts.h"

#include <QTimer>

ScriptHost::ScriptHost(BotHost& host, CommandProcessor& commands, QObject* parent)
    : QObject(parent), m_host(host), m_commands(commands) {
    m_commands.SetScriptControl(this);
    connect(&m_host, &BotHost::SlotAdded, this, &ScriptHost::AddSlot);
    // Slots are numbered from 1 to SlotCount.
    for (int slot = 1; slot <= m_host.SlotCount(); ++slot)
        AddSlot(slot);
}

ScriptHost::~ScriptHost() {
    // The scripts go first, while the processor is still attached; only then is the processor's
    // pointer back to this host cleared.
    m_slots.clear(); // their stores are saved, their commands go
    m_commands.SetScriptControl(nullptr);
}

void ScriptHost::AddSlot(int slot) {
    // A slot of 0 or below, and a slot already held, are ignored.
    if (slot <= 0 || m_slots.count(slot))
        return;
    auto& scripts = m_slots[slot];
    scripts = std::make_unique<SlotScripts>(m_host, slot, m_commands.Added());
    // Once the profile has loaded (its log starts afresh then): scripts write after "Loaded profile.".
    QTimer::singleShot(0, scripts.get(), [this, slot] {
        if (SlotScripts* s = Of(slot))
            s->Rescan();
    });
}

SlotScripts* ScriptHost::Of(int slot) const {
    const auto found = m_slots.find(slot);
    return found == m_slots.end() ? nullptr : found->second.get();
}

const AddedCommands& ScriptHost::Commands() const { return m_commands.Added(); }

// Gives one line per script, such as "greet.lua: failed to load (last error: ...)", with the error
// cut to 160 bytes.
std::vector<QByteArray> ScriptHost::Describe(int slot) const {
    std::vector<QByteArray> lines;
    const SlotScripts* scripts = Of(slot);
    if (!scripts)
        return lines;
    for (const Script* script : scripts->Scripts()) {
        QByteArray line = script->FileName().toUtf8() + ": " + script->StateText();
        if (!script->LastError().isEmpty())
            line += " (last error: " + script->LastError().toUtf8().left(160) + ')';
        lines.push_back(line);
    }
    return lines;
}

bool ScriptHost::Reload(int slot, const QByteArray& name) {
    SlotScripts* scripts = Of(slot);
    return scripts && scripts->Reload(name);
}

bool ScriptHost::SwitchOff(int slot, const QByteArray& name) {
    SlotScripts* scripts = Of(slot);
    return scripts && scripts->SwitchOff(name);
}
