#pragma once

#include <QString>

class BotHost;

// Enter in the operator's input line, for the selected slot: "//" and a command runs that bot
// command with full access (its chat replies go to the log), "/trigger " sets the profile's
// trigger, "/master " adds a user with full access, anything else is said in the channel as typed
// (as UTF-8), also service commands, or refused in the log while the bot is not logged on.
// False when no profile is loaded: the text stays in the line.
bool ConsoleEnter(BotHost& host, int slot, const QString& typed);

// The operator adds a user to the slot's safelist, or takes one off, from a window (who names it:
// "Channel list", "Web panel"); no command writes the safelist. Saved at once and said in the log;
// false when nothing changed or the file could not be written.
bool ChangeSafelist(BotHost& host, int slot, const QByteArray& name, bool add, const QString& who);
