// Seeing and steering the scripts of the slot.
#include "commands/AddedCommands.h"
#include "commands/Command.h"

namespace Commands {

void Scripts(Command& c) {
    // A slot without scripts gives an empty list, so it gets the same reply as a slot whose
    // scripts describe nothing.
    const std::vector<QByteArray> lines = c.scripts ? c.scripts->Describe(c.n) : std::vector<QByteArray>{};
    if (lines.empty()) {
        c.Reply("There are no scripts.");
        return;
    }
    for (const QByteArray& line : lines)
        c.Reply(line);
}

void Script(Command& c) {
    const QByteArray action = c.Arg().toLower();
    const QByteArray& name = c.Rest();
    if (action != "reload" && action != "off")
        Command::Fail();
    // done is false both when there are no scripts and when the named script is not found, so
    // either case gets the "no script named" reply.
    const bool done = c.scripts && (action == "reload" ? c.scripts->Reload(c.n, name) : c.scripts->SwitchOff(c.n, name));
    c.Reply(done ? (action == "reload" ? "Reloaded: " : "Switched off: ") + name : "There is no script named " + name + '.');
}

} // namespace Commands
