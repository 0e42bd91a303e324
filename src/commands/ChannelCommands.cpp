// Channel operator and clan commands, and what the bot tells about itself.
#include "bot/log/ActivityLog.h"
#include "bot/BotHost.h"
#include "bot/BotSlot.h"
#include "bot/text/TextCodec.h"
#include "bot/Version.h"
#include "commands/Command.h"

#include <QDate>
#include <QLocale>
#include <QTime>

namespace Commands {

// Clan invites go only through a WAR3 client; any other product gets the refusal and nothing is
// sent. A missing name makes Arg() throw, which ends the command in the error reply.
void Invite(Command& c) {
    BNCS& client = c.slot.bncs;
    if (client.Product != "WAR3") {
        c.Reply("You cannot invite a user to a clan if you're not on WarCraft III.");
        return;
    }
    const QByteArray& name = c.Arg();
    client.ClanInvite(name);
    c.Reply("Clan Invite => " + name);
}

// The successor is designated before the resign. Both lines act on the server, so Reply queues
// them even for a local or whispered command.
void GiveOps(Command& c) {
    const QByteArray& name = c.Arg();
    c.Reply("/designate " + name);
    c.Reply("/resign");
}

void Resign(Command& c) { c.Reply("/resign"); }

void BanCount(Command& c) {
    c.Reply("I have banned " + QByteArray::number(c.slot.moderation.banCount) + " users since I was loaded.");
}

void Ver(Command& c) {
    c.Reply(QByteArray("Halcyon v") + VersionText + " by the Halcyon project");
}

void Date(Command& c) {
    // The date uses the system locale's short format and is turned into bytes by EncodeTyped
    // before it is joined to the reply.
    c.Reply("The date on this system is: " +
            EncodeTyped(QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat)));
}

void Time(Command& c) {
    c.Reply("The time on this system is: " + EncodeTyped(ActivityLog::TimeOfDay(QTime::currentTime())));
}

void Quit(Command& c) { c.host.RequestQuit(); }

} // namespace Commands
