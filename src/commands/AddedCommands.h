#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <vector>

class Command;

// A command that a script adds to one slot. It is triggered, checked and answered as the built-in
// ones are; only its body is the script's.
struct AddedCommand {
    QByteArray name; // lower case
    int minimum = 0;
    QByteArray syntax;
    QByteArray description;
    QString owner; // the script's file name
    std::function<void(Command&)> run;
};

// The commands that scripts add, per slot. A built-in word always wins: a name the command table
// holds, or another script's, is refused.
class AddedCommands {
public:
    // At most this many a slot: every script of the slot together.
    static constexpr int MaxPerSlot = 200;

    enum class Refusal { None, BuiltIn, Taken, Full };
    Refusal Add(int slot, AddedCommand command);
    void RemoveOwner(int slot, const QString& owner);
    const AddedCommand* Find(int slot, const QByteArray& word) const;
    // The slot's added commands by name.
    std::vector<const AddedCommand*> Of(int slot) const;

private:
    std::map<int, std::map<QByteArray, AddedCommand>> m_bySlot;
};

// What the scripts of a slot let commands see and steer; the program's script host gives it.
class ScriptControl {
public:
    virtual ~ScriptControl() = default;
    // A line for each script: its file, its state and its last error.
    virtual std::vector<QByteArray> Describe(int slot) const = 0;
    // By the script's file name, with or without ".lua"; false when the slot has no such script.
    virtual bool Reload(int slot, const QByteArray& name) = 0;
    virtual bool SwitchOff(int slot, const QByteArray& name) = 0;
};
