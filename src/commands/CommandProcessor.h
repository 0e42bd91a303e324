#pragma once

#include <QByteArray>
#include <QObject>

class BotHost;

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
    void ExecuteCommand(int slot, const QByteArray& speaker, const QByteArray& access, const QByteArray& text);
    // Whether the line is a command that the speaker's level lets them run.
    bool MayRun(int slot, const QByteArray& speaker, const QByteArray& text) const;

    static constexpr char ErrorReply[] =
        "That command has created an error, perhaps your parameters are incorrect. Please read the README.txt "
        "file for the correct parameters.";

private:
    BotHost& m_host;
};
