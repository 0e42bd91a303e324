// Kicks and bans, and the lists that the automatic moderation applies later.
#include "bot/BotHost.h"
#include "bot/BotSlot.h"
#include "bot/SlotTimers.h"
#include "commands/Command.h"

using namespace LogColour;

namespace {

// The end of a kick or ban line: the reason when the line had one (even an empty one), else the default.
QByteArray Reason(const Command& c, const char* otherwise) { return c.rest ? ' ' + *c.rest : QByteArray(otherwise); }

// A named kick or ban out of reach is refused with a reply.
bool Refused(const Command& c, const QByteArray& name) {
    if (c.WithinReach(name))
        return false;
    c.Reply("You cannot kick or ban a user with the same or more access than you!");
    return true;
}

// A name holding "*" stands for every roster user whose name contains the rest of it; queues one
// line per such user within reach and not on the safelist, and says whether the name was such a
// pattern.
bool ForEachMatch(Command& c, const char* command, const char* otherwise) {
    const QByteArray lower = c.Arg().toLower();
    if (!lower.contains('*'))
        return false;
    const QByteArray pattern = QByteArray(lower).replace("*", "");
    for (const QByteArray& user : c.slot.roster.Names())
        if (user.toLower().contains(pattern) && c.WithinReach(user) && !c.slot.safelist.Contains(user))
            c.Reply(command + user + Reason(c, otherwise));
    return true;
}

} // namespace

namespace Commands {

void Kick(Command& c) {
    if (ForEachMatch(c, "/kick ", " Kicked"))
        return;
    const QByteArray& name = c.Arg();
    if (Refused(c, name))
        return;
    c.Reply("/kick " + name.toLower() + Reason(c, " Kicked"));
    c.Log(Yellow, c.Speaker() + QStringLiteral(" has kicked user ") + Command::Text(name) + u'.');
}

void Ban(Command& c) {
    if (!ForEachMatch(c, "/ban ", " Wildcard - Banned")) {
        const QByteArray& name = c.Arg();
        if (Refused(c, name))
            return;
        c.Reply("/ban " + name.toLower() + Reason(c, " Banned"));
        c.Log(Red, c.Speaker() + QStringLiteral(" has banned user ") + Command::Text(name) + u'.');
    }
    ++c.slot.moderation.banCount;
}

void IpBan(Command& c) {
    const QByteArray& name = c.Arg();
    if (Refused(c, name))
        return;
    c.Reply("/squelch " + name.toLower());
    c.Reply("/ban " + name.toLower() + Reason(c, " IP Banned"));
    c.Log(Red, c.Speaker() + QStringLiteral(" has IP banned ") + Command::Text(name) + u'.');
    ++c.slot.moderation.banCount;
}

void Unban(Command& c) {
    const QByteArray& name = c.Arg();
    c.Reply("/unban " + name.toLower());
    c.Log(Yellow, c.Speaker() + QStringLiteral(" unbanned ") + Command::Text(name) + u'!');
    // A temporary ban lifted by hand is over.
    if (c.slot.tempBans.Remove(name)) {
        c.host.Timers().ScheduleTempBans(c.slot);
        if (!c.host.SaveList(c.n, ListFileName::TempBans, c.slot.tempBans.Lines()))
            Command::Fail();
    }
}

void TempBan(Command& c) {
    const QByteArray& name = c.Arg();
    // The rest of the line: the duration, then the reason.
    const QByteArray& rest = c.Rest();
    const qsizetype space = rest.indexOf(' ');
    const std::optional<qint64> seconds = ParseDuration(space < 0 ? rest : rest.left(space));
    if (!seconds)
        Command::Fail();
    if (Refused(c, name))
        return;
    const QByteArray reason = space < 0 ? QByteArray() : rest.mid(space + 1);
    c.slot.tempBans.Add({name, QDateTime::currentDateTimeUtc().addSecs(*seconds), c.speaker, reason});
    if (!c.host.SaveList(c.n, ListFileName::TempBans, c.slot.tempBans.Lines()))
        Command::Fail();
    c.host.Timers().ScheduleTempBans(c.slot);
    const QByteArray left = DurationText(*seconds).toLatin1();
    c.Reply("/ban " + name.toLower() + ' ' + (reason.isEmpty() ? QByteArray("Temporary ban") : reason) + " (" + left +
            " left)");
    c.Reply("Temporarily banned: " + name + " for " + left);
    c.Log(Red, c.Speaker() + QStringLiteral(" has banned ") + Command::Text(name) + QStringLiteral(" for ") +
                   QString::fromLatin1(left) + u'.');
    ++c.slot.moderation.banCount;
}

void TempBans(Command& c) {
    const TempBanList& bans = c.slot.tempBans;
    if (bans.size() == 0) {
        c.Reply("There are no temporary bans.");
        return;
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QByteArray next;
    for (const struct TempBan& ban : bans.Soonest(3))
        next += (next.isEmpty() ? "" : ", ") + ban.name + " (" +
                DurationText(std::max<qint64>(0, now.secsTo(ban.end))).toLatin1() + ')';
    c.Reply("Temporary bans: " + QByteArray::number(bans.size()) + "; next to end: " + next);
}

void UnIpBan(Command& c) {
    const QByteArray& name = c.Arg();
    c.Reply("/unsquelch " + name);
    c.Reply("/unban " + name);
    c.Log(Green, c.Speaker() + QStringLiteral(" un-ipbanned ") + Command::Text(name) + u'!');
}

void PermBan(Command& c) {
    const QByteArray& name = c.Arg();
    NameList& banned = c.slot.bannedNames;
    banned.Append(name);
    c.Save(banned, ListFileName::Banned);
    c.Log(Red, c.Speaker() + QStringLiteral(" has permanently banned ") + Command::Text(name) +
                   QStringLiteral(" from the current channel!"));
    c.Reply("Permanently banned: " + name);
    c.Reply("/ban " + name.toLower() + " Auto Banned");
    c.SaveBound(banned, ListFileName::Banned);
}

// The removal commands look at their argument only while walking their list: on an empty list a
// missing argument is no failure.

void PermDel(Command& c) {
    NameList& banned = c.slot.bannedNames;
    const QByteArray name = banned.isEmpty() ? QByteArray() : c.Arg();
    // Every matching entry goes, each saved and answered.
    while (banned.RemoveFirstEqual(name)) {
        c.Save(banned, ListFileName::Banned);
        c.Reply("Permanent ban removed: " + name);
        c.Log(Red, c.Speaker() + QStringLiteral(" removed permament ban on user ") + Command::Text(name) + u'.');
    }
    c.SaveBound(banned, ListFileName::Banned);
}

void TagBan(Command& c) {
    const QByteArray& tag = c.Arg();
    SubstringList& tags = c.slot.tagBans;
    tags.Append(tag);
    c.Save(tags, ListFileName::TagBan);
    c.Reply("Tagban added: " + tag);
    c.SaveBound(tags, ListFileName::TagBan);
}

void TagDel(Command& c) {
    SubstringList& tags = c.slot.tagBans;
    const QByteArray tag = tags.isEmpty() ? QByteArray() : c.Arg();
    if (tags.RemoveFirstEqual(tag)) {
        c.Save(tags, ListFileName::TagBan);
        c.Reply("Tagban removed: " + tag);
    }
    c.SaveBound(tags, ListFileName::TagBan);
}

void PhraseBan(Command& c) {
    // The phrase is the whole rest of the line, inner spaces included.
    const QByteArray phrase = c.AfterWord();
    SubstringList& phrases = c.slot.phraseBans;
    phrases.Append(phrase);
    c.Save(phrases, ListFileName::Phraseban);
    c.Reply("Phrase added: " + phrase);
    c.Log(Green, c.Speaker() + QStringLiteral(" has added the phrase ''") + Command::Text(phrase) +
                     QStringLiteral("'' to the phraseban list."));
    c.SaveBound(phrases, ListFileName::Phraseban);
}

void PhraseDel(Command& c) {
    SubstringList& phrases = c.slot.phraseBans;
    const QByteArray phrase = phrases.isEmpty() ? QByteArray() : c.AfterWord();
    if (phrases.RemoveFirstEqual(phrase)) {
        c.Reply("Phrase deleted: " + phrase);
        c.Save(phrases, ListFileName::Phraseban);
        c.Log(Red, c.Speaker() + QStringLiteral(" has deleted a the phrase ''") + Command::Text(phrase) +
                       QStringLiteral("'' from the phraseban list."));
    }
    c.SaveBound(phrases, ListFileName::Phraseban);
}

} // namespace Commands
