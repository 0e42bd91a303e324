/*
 * Keeps the built-in commands in one fixed constant array. Each entry pairs a lowercase word with
 * the access level it asks for, its help syntax, a description and the function that runs it.
 * CommandProcessor lowers the typed word and walks the table in order, so a built-in word is
 * always found before a script-added command of the same name. The entry's minimum is copied into
 * the Command, and a speaker below it is passed over with no reply. MayRun checks the same
 * minimum, and "//help" prints every entry's syntax, level and description.
 */
#include "commands/CommandTable.h"

#include "commands/Command.h"

namespace {

// Names must stay lowercase, since Find compares the lowered word with them exactly. Matching is
// whole-word, so "script" never catches "scripts". No name appears twice, and a duplicate would
// leave its later entry unreachable. For example, a level-70 user typing "Ban x" finds "ban" at
// 70, and it runs; "setuser x 50" needs 90 and is skipped silently. Levels here go from 5 to 100,
// and the local FullAccess of 100 reaches all of them, so "quit", "load" and "connect" are open
// only at 100.
constexpr CommandEntry Table[] = {
    {"kick", 60, "kick <name> [reason]", "Kicks a user (a name with * kicks every match in the channel).", Commands::Kick},
    {"ban", 70, "ban <name> [reason]", "Bans a user (a name with * bans every match in the channel).", Commands::Ban},
    {"ipban", 70, "ipban <name> [reason]", "Squelches a user with the bot's account, then bans them.", Commands::IpBan},
    {"setuser", 90, "setuser <name> <level>", "Gives a user an access level below your own.", Commands::SetUser},
    {"deluser", 90, "deluser <name>", "Removes a user from the user database.", Commands::DelUser},
    {"ver", 10, "ver", "Says the bot's version.", Commands::Ver},
    {"quit", 100, "quit", "Ends the program.", Commands::Quit},
    {"date", 20, "date", "Says the date on the bot's computer.", Commands::Date},
    {"time", 20, "time", "Says the time on the bot's computer.", Commands::Time},
    {"unban", 70, "unban <name>", "Lifts a ban.", Commands::Unban},
    {"lock", 90, "lock <name>", "Makes the bot ignore everything a user says.", Commands::Lock},
    {"dellock", 90, "dellock <name>", "Lifts a lock.", Commands::DelLock},
    {"tagban", 80, "tagban <tag>", "Bans everyone who joins with the text in their name.", Commands::TagBan},
    {"tagdel", 80, "tagdel <tag>", "Removes a tag ban.", Commands::TagDel},
    {"pingban", 80, "pingban on|off|<milliseconds>", "Switches the ping ban, or sets its limit.", Commands::PingBan},
    {"reload", 90, "reload", "Reads the profile's settings and lists again.", Commands::Reload},
    {"whoami", 5, "whoami", "Says your access level.", Commands::WhoAmI},
    {"whois", 5, "whois <name>", "Says a user's access level.", Commands::WhoIs},
    {"cq", 20, "cq", "Clears the output queue.", Commands::ClearQueue},
    {"load", 100, "load <profile>", "Loads another profile into a new bot.", Commands::Load},
    {"connect", 100, "connect <profile>", "Connects a loaded profile.", Commands::Connect},
    {"hashban", 80, "hashban on|off", "Switches the ban of names that hold #.", Commands::HashBan},
    {"phraseban", 80, "phraseban <phrase>", "Bans everyone who says the phrase.", Commands::PhraseBan},
    {"phrasedel", 80, "phrasedel <phrase>", "Removes a banned phrase.", Commands::PhraseDel},
    {"permban", 80, "permban <name>", "Bans a user now and whenever they join.", Commands::PermBan},
    {"permdel", 80, "permdel <name>", "Removes a permanent ban.", Commands::PermDel},
    {"settrigger", 90, "settrigger <trigger>", "Sets the character that starts commands.", Commands::SetTrigger},
    {"floodban", 80, "floodban on|off", "Switches the ban of users who join, speak and leave.", Commands::FloodBan},
    {"loadban", 80, "loadban on|off", "Switches the ban of mass joins.", Commands::LoadBan},
    {"channeltalk", 80, "channeltalk on|off", "Shows or hides the channel's talk, joins and leaves in the log.",
     Commands::ChannelTalk},
    {"queue", 90, "queue <milliseconds>", "Sets the wait before the next queued line.", Commands::Queue},
    {"bind", 90, "bind <profile> [<profile> ...]", "Writes this profile's lists to loaded profiles too.", Commands::Bind},
    {"invite", 80, "invite <name>", "Invites a user to the bot's clan (Warcraft III).", Commands::Invite},
    {"unipban", 70, "unipban <name>", "Lifts a squelch and a ban.", Commands::UnIpBan},
    {"bancount", 60, "bancount", "Says how many ban commands the bot has run.", Commands::BanCount},
    {"giveops", 90, "giveops <name>", "Hands the channel operator's place to a user.", Commands::GiveOps},
    {"resign", 90, "resign", "Gives up the channel operator's place.", Commands::Resign},
    {"tempban", 70, "tempban <name> <duration> [reason]", "Bans a user for a while: 90s, 30m, 2h, 7d or 1d12h.", Commands::TempBan},
    {"tempbans", 70, "tempbans", "Says how many temporary bans run and which end next.", Commands::TempBans},
    {"greet", 90, "greet <text>|off", "Greets users who join (%user% and %channel% are filled in).", Commands::Greet},
    {"announce", 90, "announce <minutes> <text>|off", "Says a text every so many minutes.", Commands::Announce},
    {"lists", 70, "lists", "Says whether the profile's lists are its files or a shared set, and whether the set is reachable.",
     Commands::Lists},
    {"scripts", 70, "scripts", "Lists the profile's scripts, each with its state and last error.", Commands::Scripts},
    {"script", 90, "script reload|off <name>", "Loads a script again, or switches it off until it is reloaded.",
     Commands::Script},
};

} // namespace

// The span views the static array, so it stays valid for the whole program and needs no copy. It
// never grows; script commands are kept in AddedCommands instead.
std::span<const CommandEntry> CommandTable() { return Table; }
