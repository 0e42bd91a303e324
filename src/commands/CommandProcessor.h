#pragma once

#include "commands/AddedCommands.h"

#include <QByteArray>
#include <QObject>

class BotHost;
class Command;

// Runs the commands that trusted users type in a bot's channel. It takes the command lines that
// the talk-time handler finds, looks the speaker up in the slot's user database, removes the
// prefix, splits the line and runs the command when the speaker's access reaches its minimum.
// Every answer goes through the slot's output queue; a failing command ends in the one error reply.
class CommandProcessor : public QObject {
    Q_OBJECT
public:
    explicit CommandProcessor(BotHost& host, QObject* parent = nullptr);
    ~CommandProcessor() override;

    void HandleCommand(int slot, const QByteArray& speaker, const QByteArray& text);
    // The same for a command line whispered to the bot: every chat reply is whispered back.
    void HandleWhisperCommand(int slot, const QByteArray& speaker, const QByteArray& text);
    // whisperTo: the name a whispered command's replies go to; empty for the channel.
    void ExecuteCommand(int slot, const QByteArray& speaker, const QByteArray& access, const QByteArray& text,
                        const QByteArray& whisperTo = {});
    // Whether the line is a command that the speaker's level lets them run.
    bool MayRun(int slot, const QByteArray& speaker, const QByteArray& text) const;
    // A command typed by the operator after "//": run with full access as the profile's own account,
    // chat replies written to the log. "help" lists the commands there.
    void RunLocal(int slot, const QByteArray& line);

    // The level of the operator's own commands: the highest any command asks for.
    static constexpr int FullAccess = 100;

    // The commands that scripts add, looked up after the built-in ones.
    AddedCommands& Added() { return m_added; }
    const AddedCommands& Added() const { return m_added; }
    // What "scripts" and "script" act on; none: they say there are no scripts.
    void SetScriptControl(ScriptControl* control) { m_scripts = control; }

    static constexpr char ErrorReply[] =
        "That command has created an error, perhaps your parameters are incorrect. Please read the README.txt "
        "file for the correct parameters.";

private:
    void Run(Command& command);

    BotHost& m_host;
    AddedCommands m_added;
    ScriptControl* m_scripts = nullptr;
};
