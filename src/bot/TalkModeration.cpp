#include "bot/TalkModeration.h"

#include "bot/BotHost.h"
#include "bot/BotSlot.h"

void OnTalk(BotHost& host, BotSlot& slot, const QByteArray& user, const QByteArray& text) {
    BNCS& client = slot.bncs;
    if (slot.lLocked.Contains(user))
        return;
    if (slot.lPB.FoundIn(text)) {
        client.SendText("/ban " + user + " Phrase Banned");
        return;
    }
    if (text.compare("?trigger", Qt::CaseInsensitive) == 0) {
        for (int i = slot.lDB.CountOf(user); i > 0; --i)
            client.SendText("Halcyon's trigger is: " + client.Trigger);
    }
    client.LastSpeak = user;
    // Only the first character is compared, so only a one-character trigger can start a command;
    // two backslashes start one whatever the trigger.
    const QByteArrayView first = QByteArrayView(text).first(qMin<qsizetype>(1, text.size()));
    if (text.startsWith("\\\\") || first == client.Trigger)
        host.EnterCommand(slot.Index, user, text);
}

void OnLeaveFloodCheck(BotHost& host, BotSlot& slot, const QByteArray& user) {
    BNCS& client = slot.bncs;
    if (client.FloodCheck) {
        client.FloodCheck = false;
        return;
    }
    // Compared first, so that the setting is read only for a leave that could be a flood.
    if (user == client.LastJoined && user == client.LastSpeak && host.Switches(slot.Index).floodBan)
        host.QueueLine(slot.Index, "/ban " + user + " Flood Ban");
}
