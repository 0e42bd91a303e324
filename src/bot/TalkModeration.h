#pragma once

#include <QByteArray>

class BotHost;
class BotSlot;

// A user said a line in the slot's channel: locked users are ignored, a banned phrase bans at
// once, "?trigger" is answered, the speaker is remembered and a command line goes on to the
// command processor (through the host's CommandEntered).
void OnTalk(BotHost& host, BotSlot& slot, const QByteArray& user, const QByteArray& text);

// A user left (after the roster let go of the row): the flood check.
void OnLeaveFloodCheck(BotHost& host, BotSlot& slot, const QByteArray& user);
