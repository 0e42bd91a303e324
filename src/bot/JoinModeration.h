#pragma once

#include <QByteArray>

class BotHost;
class BotSlot;

// A user joined the slot's channel: the join is counted for the mass-join check, then the first
// rule that matches bans the user, or the user is let in (roster, LastJoined).
void OnUserJoin(BotHost& host, BotSlot& slot, const QByteArray& name, qint32 ping, qint32 flags);

// The mass-join window closed: three or more counted joins ban everyone counted.
void OnLoadTick(BotHost& host, BotSlot& slot);
