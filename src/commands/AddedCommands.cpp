/*
 * Keeps the commands that scripts add, per slot and by lower-cased name. Add refuses a built-in
 * table name, a name another owner holds, or a new name once the slot has MaxPerSlot commands; an
 * owner adding its own name again replaces that command. Find lower-cases the word, so lookups
 * ignore case. RemoveOwner drops every command of a script, and the slot's map with it once the
 * map is empty.
 */
#include "commands/AddedCommands.h"

#include "commands/CommandTable.h"

AddedCommands::Refusal AddedCommands::Add(int slot, AddedCommand command) {
    command.name = command.name.toLower();
    // The comparison runs after lower-casing, against each table name exactly as the table holds
    // it.
    for (const CommandEntry& entry : CommandTable())
        if (command.name == entry.name)
            return Refusal::BuiltIn;
    std::map<QByteArray, AddedCommand>& commands = m_bySlot[slot];
    const auto found = commands.find(command.name);
    // The same owner passes this check, so re-adding one of its names replaces the command.
    if (found != commands.end() && found->second.owner != command.owner)
        return Refusal::Taken;
    // The cap applies only to new names: at 200, a new name is refused but an existing one can
    // still be replaced.
    if (found == commands.end() && int(commands.size()) >= MaxPerSlot)
        return Refusal::Full;
    // The name is copied first because the command is moved into the map on the next line.
    const QByteArray name = command.name;
    commands.insert_or_assign(name, std::move(command));
    return Refusal::None;
}

void AddedCommands::RemoveOwner(int slot, const QString& owner) {
    const auto commands = m_bySlot.find(slot);
    if (commands == m_bySlot.end())
        return;
    std::erase_if(commands->second, [&](const auto& entry) { return entry.second.owner == owner; });
    // Removing the empty map keeps slots without commands out of m_bySlot.
    if (commands->second.empty())
        m_bySlot.erase(commands);
}

const AddedCommand* AddedCommands::Find(int slot, const QByteArray& word) const {
    const auto commands = m_bySlot.find(slot);
    if (commands == m_bySlot.end())
        return nullptr;
    const auto found = commands->second.find(word.toLower());
    return found == commands->second.end() ? nullptr : &found->second;
}

std::vector<const AddedCommand*> AddedCommands::Of(int slot) const {
    std::vector<const AddedCommand*> list;
    if (const auto commands = m_bySlot.find(slot); commands != m_bySlot.end())
        for (const auto& [name, command] : commands->second)
            list.push_back(&command);
    return list;
}
