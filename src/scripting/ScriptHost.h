#pragma once

#include "commands/AddedCommands.h"

#include <QObject>

#include <map>
#include <memory>

class BotHost;
class CommandProcessor;
class SlotScripts;

// The scripts of every loaded profile: a slot's scripts are loaded once its profile is, and the
// commands that see and steer them reach them here.
class ScriptHost : public QObject, public ScriptControl {
    Q_OBJECT
public:
    ScriptHost(BotHost& host, CommandProcessor& commands, QObject* parent = nullptr);
    ~ScriptHost() override;

    SlotScripts* Of(int slot) const;
    // The commands that the scripts added.
    const AddedCommands& Commands() const;

    std::vector<QByteArray> Describe(int slot) const override;
    bool Reload(int slot, const QByteArray& name) override;
    bool SwitchOff(int slot, const QByteArray& name) override;

private:
    void AddSlot(int slot);

    BotHost& m_host;
    CommandProcessor& m_commands;
    std::map<int, std::unique_ptr<SlotScripts>> m_slots;
};
