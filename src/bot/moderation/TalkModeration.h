#pragma once

#include "bot/log/ActivityLog.h"

#include <QByteArray>

#include <functional>

class BNCS;
class NameList;
class OutputQueue;
class SubstringList;
class UserDatabase;
struct ModerationState;

// The talk rules of one slot. A line said in the channel: locked users are ignored, a banned
// phrase bans at once, "?trigger" is answered, the speaker is remembered and a command line goes on
// to the command processor. A leave is the flood check.
class TalkModeration {
public:
    struct Lists {
        const NameList& lockedNames;
        const SubstringList& phraseBans;
        const NameList& safelist;
        const UserDatabase& userDatabase;
    };
    TalkModeration(Lists lists, BNCS& client, OutputQueue& queue, ModerationState& state);

    void OnTalk(const QByteArray& user, const QByteArray& text);
    // A whisper to the bot: a command line from a user who is not locked goes on through
    // enterWhisperCommand, to be answered by whisper. A whisper bans nobody: the channel did not see it.
    void OnWhisper(const QByteArray& user, const QByteArray& text);
    // A user left (after the roster let go of the row): the flood check. floodBanOn tells the
    // profile's switch; it is asked only for a leave that could be a flood.
    void OnLeave(const QByteArray& user, const std::function<bool()>& floodBanOn);

    // Whether the speaker may run the command that a line starts; a command line goes on through
    // enterCommand. Both are the command processor's.
    std::function<bool(const QByteArray& speaker, const QByteArray& line)> mayRunCommand;
    std::function<void(const QByteArray& speaker, const QByteArray& line)> enterCommand;
    std::function<void(const QByteArray& speaker, const QByteArray& line)> enterWhisperCommand;
    // A line for the slot's log: every automatic action.
    std::function<void(LogRgb colour, const QString& text)> log;

private:
    bool AnswerTriggerQuery(const QByteArray& user);
    // Only the first character is compared, so only a one-character trigger can start a command;
    // two backslashes start one whatever the trigger.
    bool IsCommandLine(const QByteArray& text) const;

    Lists m_lists;
    BNCS& m_client;
    OutputQueue& m_queue;
    ModerationState& m_state;
};
