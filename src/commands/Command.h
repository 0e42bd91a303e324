#pragma once

#include "bot/log/ActivityLog.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class BotHost;
class BotSlot;
class ModerationList;
class ScriptControl;

// Thrown by a command body to end the command with the error reply; what it did before stays done.
struct CommandFailed {};

// One command being run: who asked, with what access, the parts of the line, and the ways a
// command answers and saves.
class Command {
public:
    Command(BotHost& host, int slot, const QByteArray& speaker, int access, const QByteArray& text,
            bool local = false);

    BotHost& host;
    BotSlot& slot;
    const int n;
    const QByteArray speaker;
    const int access;
    int minimum = 0;                      // the level the command asks for
    const bool local;                     // typed by the operator: chat replies go to the log
    const QByteArray text;                // the command text, prefix removed
    QByteArray word;                      // the command word as typed
    std::optional<QByteArray> first;      // the first argument
    std::optional<QByteArray> rest;       // the rest of the line, inner spaces kept
    QByteArray whisperTo;                 // a whispered command: its chat replies are whispered here
    ScriptControl* scripts = nullptr;     // the slot's scripts, for the commands that steer them

    // The first argument; a missing one fails the command.
    const QByteArray& Arg() const;
    // The rest of the line; a missing one fails the command.
    const QByteArray& Rest() const;
    // Everything after the command word (for phrases), failing when there is nothing.
    QByteArray AfterWord() const;

    // Whether a kick or ban of the name may run: never the bot itself (by its account or by the
    // name the server gave it in chat), nor a user with as much access as the speaker or more.
    bool WithinReach(const QByteArray& name) const;

    // Queued for the channel; a local command's chat replies are written to the log instead, and a
    // whispered command's are whispered back; lines that act on the server go through the queue.
    void Reply(const QByteArray& line) const;
    // One log line in one colour; the speaker's name opens most of them.
    void Log(LogRgb colour, const QString& line) const;
    QString Speaker() const;
    static QString Text(const QByteArray& bytes);

    // Writes the list to the slot's own file; a failed write fails the command.
    void Save(const ModerationList& list, const char* fileName) const;
    // Writes the list over the same file of every bound profile; a failure fails the command, and so
    // does a bound profile whose own database does not give the speaker the command's minimum: a
    // bound save must not let a user change what that profile's owners would not let them.
    void SaveBound(const ModerationList& list, const char* fileName) const;
    // Fails the command, saying so in the log, when one of the profiles does not give the speaker the
    // command's minimum in its own database.
    void CheckAccessIn(const QStringList& profiles) const;

    [[noreturn]] static void Fail() { throw CommandFailed{}; }
};

// The command bodies, by family.
namespace Commands {
// Access (the user database and locks).
void SetUser(Command& c);
void DelUser(Command& c);
void WhoAmI(Command& c);
void WhoIs(Command& c);
void Lock(Command& c);
void DelLock(Command& c);
// Bans and kicks.
void Kick(Command& c);
void Ban(Command& c);
void IpBan(Command& c);
void Unban(Command& c);
void UnIpBan(Command& c);
void TempBan(Command& c);
void TempBans(Command& c);
void PermBan(Command& c);
void PermDel(Command& c);
void TagBan(Command& c);
void TagDel(Command& c);
void PhraseBan(Command& c);
void PhraseDel(Command& c);
// Switches and settings of the slot.
void PingBan(Command& c);
void FloodBan(Command& c);
void LoadBan(Command& c);
void ChannelTalk(Command& c);
void HashBan(Command& c);
void Queue(Command& c);
void SetTrigger(Command& c);
void ClearQueue(Command& c);
void Greet(Command& c);
void Announce(Command& c);
// Where the lists are.
void Lists(Command& c);
// Scripts.
void Scripts(Command& c);
void Script(Command& c);
// Profiles.
void Reload(Command& c);
void Load(Command& c);
void Connect(Command& c);
void Bind(Command& c);
// The channel, the clan and the program.
void Invite(Command& c);
void GiveOps(Command& c);
void Resign(Command& c);
void BanCount(Command& c);
void Ver(Command& c);
void Date(Command& c);
void Time(Command& c);
void Quit(Command& c);
} // namespace Commands
