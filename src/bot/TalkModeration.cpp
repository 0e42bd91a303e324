#include "bot/TalkModeration.h"

#include "bot/BotHost.h"
#include "bot/BotSlot.h"

namespace {

// A speaker's "?trigger" is answered at most once in this long: the answer goes out at once, and a
// burst of them makes the server end the connection.
constexpr qint64 TriggerAnswerGapMs = 5000;

bool AnswerTriggerQuery(BotSlot& slot, const QByteArray& user) {
    const qint64 now = slot.answerClock.elapsed();
    const QByteArray key = user.toLower();
    const auto last = slot.triggerAnswers.constFind(key);
    if (last != slot.triggerAnswers.cend() && now - *last < TriggerAnswerGapMs)
        return false;
    // Only database users are answered, but forget the old ones before the table grows.
    if (slot.triggerAnswers.size() >= 1024)
        slot.triggerAnswers.removeIf([now](const auto& it) { return now - it.value() >= TriggerAnswerGapMs; });
    slot.triggerAnswers.insert(key, now);
    return true;
}

} // namespace

void OnTalk(BotHost& host, BotSlot& slot, const QByteArray& user, const QByteArray& text) {
    BNCS& client = slot.bncs;
    if (slot.lLocked.Contains(user))
        return;
    // Only the first character is compared, so only a one-character trigger can start a command;
    // two backslashes start one whatever the trigger.
    const QByteArrayView first = QByteArrayView(text).first(qMin<qsizetype>(1, text.size()));
    const bool commandLine = text.startsWith("\\\\") || first == client.Trigger;
    // A command that the speaker may run is never a banned phrase: "phrasedel" names the phrase.
    if (slot.lPB.FoundIn(text) && !slot.lSafe.Contains(user) &&
        !(commandLine && host.MayRunCommand(slot.Index, user, text))) {
        client.SendText("/ban " + user + " Phrase Banned");
        return;
    }
    if (text.compare("?trigger", Qt::CaseInsensitive) == 0 && slot.lDB.IndexOf(user) &&
        AnswerTriggerQuery(slot, user))
        client.SendText("Halcyon's trigger is: " + client.Trigger);
    client.LastSpeak = user;
    if (commandLine)
        host.EnterCommand(slot.Index, user, text);
}

void OnLeaveFloodCheck(BotHost& host, BotSlot& slot, const QByteArray& user) {
    BNCS& client = slot.bncs;
    if (client.FloodCheck) {
        client.FloodCheck = false;
        return;
    }
    // Compared first, so that the setting is read only for a leave that could be a flood.
    if (user == client.LastJoined && user == client.LastSpeak && host.Switches(slot.Index).floodBan &&
        !slot.lSafe.Contains(user))
        host.QueueLine(slot.Index, "/ban " + user + " Flood Ban");
}
