/*
 * Runs command lines through CommandTest::Run and compares what the command processor queued and
 * logged with exact expected lists. A parameterized table covers access levels, parsing edges,
 * kicks, bans and channel commands against a fixed four-user roster. Separate tests cover refusing
 * to act on the bot or on users with equal or higher access, the ban counter, date and time
 * formats, the quit request, and the full path from channel talk through the timed queue to the
 * server.
 */
#include "CommandFixture.h"

#include <QSignalSpy>

namespace {

// queued lists, in order, the lines added to the output queue; logged lists one "rrggbb:text"
// string per new activity-log row, in the format Run builds.
struct Case {
    const char* speaker;
    const char* line;
    QList<QByteArray> queued;
    QStringList logged;
};

// Names each case in gtest output by speaker and line.
void PrintTo(const Case& c, std::ostream* os) { *os << c.speaker << ": " << c.line; }

class CommandTable : public CommandTest, public testing::WithParamInterface<Case> {};

// Commands that change no list: what they queue and log, at the edges of access.
TEST_P(CommandTable, QueuesAndLogs) {
    const Case& c = GetParam();
    // The roster is cleared and refilled for every case, so wildcard commands see exactly these
    // four names, and their queued lines follow this insertion order.
    slot->roster.Clear();
    for (const char* user : {"spammer1", "Spam_King", "carol", "xSPAMx"})
        slot->roster.Add(user, 0);
    const Outcome out = Run(c.speaker, c.line);
    EXPECT_EQ(out.queued, c.queued);
    EXPECT_EQ(out.logged, c.logged);
}

// The processor's error reply, expected where a command word or its argument is missing, a numeric
// argument is rejected, or the speaker's access text is not a usable number.
const QByteArray E = CommandProcessor::ErrorReply;

// A named kick queues the target lower-cased but logs it as typed. Access texts are rounded half
// to even: 80.5 gives 80 and 79.5 gives 80, both reaching !hashban, while 78.5 gives 78 and does
// not. A leading pair of backslashes also introduces a command.
INSTANTIATE_TEST_SUITE_P(
    Access, CommandTable,
    testing::Values(
        Case{"Kicker", "!kick Bob", {"/kick bob Kicked"}, {"ffff00:(1) Kicker has kicked user Bob."}},
        Case{"kicker", "!KICK Bob", {"/kick bob Kicked"}, {"ffff00:(1) kicker has kicked user Bob."}},
        Case{"Friend", "!kick Bob", {}, {}},                             // 20 < 60: nothing at all
        Case{"Stranger", "!kick Bob", {}, {}},                           // not in the database
        Case{"NoLevel", "!kick Bob", {}, {}},                            // an entry without an access text
        Case{"Kicker", "! kick Bob", {}, {}},                            // the command word is empty
        Case{"Kicker", "!nosuch", {}, {}}, Case{"Kicker", "!", {E}, {}}, // no command word at all
        Case{"Word", "!nosuch", {E}, {}},                     // an access that is no number fails everything
        Case{"Huge", "!ver", {E}, {}},                        // outside 16 bits
        Case{"Half", "!hashban on", {"Hash Ban => ON"}, {}},  // 80.5 is 80
        Case{"Odd", "!hashban off", {"Hash Ban => OFF"}, {}}, // 79.5 is 80
        Case{"Even", "!hashban on", {}, {}},                  // 78.5 is 78
        Case{"twice", "!quit", {}, {}},                       // the first entry counts: 10
        Case{"Reader", "\\\\ver", {"Halcyon v0.6.1 by the Halcyon project"}, {}},
        Case{"Reader", "\\\\v\\\\er", {"Halcyon v0.6.1 by the Halcyon project"}, {}},
        Case{"Guest", "!whoami", {"Guest => 5"}, {}}, Case{"GUEST", "!whoami", {"GUEST => 5"}, {}},
        Case{"Low", "!whoami", {}, {}}, Case{"Guest", "!whois ADMIN", {"Admin => 90"}, {}},
        Case{"Guest", "!whois twice", {"Twice => 10"}, {}}, Case{"Guest", "!whois nobody", {}, {}},
        Case{"Guest", "!whois", {E}, {}}));

// The default reasons are Kicked and Banned. Wildcard kicks and bans match names regardless of
// case, expand over the roster, and log nothing. !ipban passes a pattern through unexpanded, and
// !unipban keeps the name's case where !unban lowers it.
INSTANTIATE_TEST_SUITE_P(
    Bans, CommandTable,
    testing::Values(
        Case{
            "Kicker", "!kick bob go away", {"/kick bob go away"}, {"ffff00:(1) Kicker has kicked user bob."}},
        Case{"Kicker", "!kick bob ", {"/kick bob "}, {"ffff00:(1) Kicker has kicked user bob."}},
        Case{"Kicker", "!kick", {E}, {}},
        Case{"Kicker",
             "!kick *SPAM",
             {"/kick spammer1 Kicked", "/kick Spam_King Kicked", "/kick xSPAMx Kicked"},
             {}},
        Case{"Kicker",
             "!kick * bye",
             {"/kick spammer1 bye", "/kick Spam_King bye", "/kick carol bye", "/kick xSPAMx bye"},
             {}},
        Case{"Op", "!ban Bob", {"/ban bob Banned"}, {"ff0000:(1) Op has banned user Bob."}},
        Case{"Op", "!ban bob spam", {"/ban bob spam"}, {"ff0000:(1) Op has banned user bob."}},
        Case{"Op",
             "!ban spam*",
             {"/ban spammer1 Wildcard - Banned", "/ban Spam_King Wildcard - Banned",
              "/ban xSPAMx Wildcard - Banned"},
             {}},
        Case{"Op", "!ban nobody*", {}, {}}, Case{"Op", "!ban", {E}, {}}, Case{"Kicker", "!ban bob", {}, {}},
        Case{
            "Op", "!ipban Bob", {"/squelch bob", "/ban bob IP Banned"}, {"ff0000:(1) Op has IP banned Bob."}},
        Case{"Op", "!ipban b*b why", {"/squelch b*b", "/ban b*b why"}, {"ff0000:(1) Op has IP banned b*b."}},
        Case{"Op", "!unban Bob", {"/unban bob"}, {"ffff00:(1) Op unbanned Bob!"}},
        Case{"Op", "!unipban Bob", {"/unsquelch Bob", "/unban Bob"}, {"00ff00:(1) Op un-ipbanned Bob!"}},
        Case{"Op", "!unipban", {E}, {}}));

// !queue accepts only a non-negative number; a value above 60000, even one as large as 1e19, gets
// the limit message instead of the error reply.
INSTANTIATE_TEST_SUITE_P(
    Channel, CommandTable,
    testing::Values(
        Case{"Admin", "!giveops Ann", {"/designate Ann", "/resign"}, {}},
        Case{"Admin", "!giveops", {E}, {}},
        Case{"Admin", "!resign", {"/resign"}, {}},
        Case{"Mod", "!resign", {}, {}},
        Case{"Mod", "!invite bob", {"You cannot invite a user to a clan if you're not on WarCraft III."}, {}},
        Case{"Mod", "!invite", {"You cannot invite a user to a clan if you're not on WarCraft III."}, {}},
        Case{"Kicker", "!bancount", {"I have banned 0 users since I was loaded."}, {}},
        Case{"Friend", "!bancount", {}, {}},
        Case{"Reader", "!ver extra words", {"Halcyon v0.6.1 by the Halcyon project"}, {}},
        Case{"Mod", "!floodban maybe", {}, {}},
        Case{"Mod", "!floodban", {E}, {}},
        Case{"Mod", "!loadban", {E}, {}},
        Case{"Mod", "!pingban", {E}, {}},
        Case{"Admin", "!queue", {E}, {}},
        Case{"Admin", "!queue soon", {E}, {}},
        Case{"Admin", "!queue -5", {E}, {}},
        Case{"Admin", "!queue 60001", {"The max queue wait time is 60000 (one minute)."}, {}},
        Case{"Admin", "!queue 1e19", {"The max queue wait time is 60000 (one minute)."}, {}},
        Case{"Admin", "!queue -1e19", {E}, {}},
        Case{"Admin", "!settrigger", {E}, {}},
        Case{"Owner", "!load", {E}, {}},
        Case{"Owner", "!connect", {E}, {}},
        Case{"Owner", "!connect nosuch", {}, {}}));

// Kicks and bans never reach the bot itself nor a user with as much access as the speaker or more;
// a wildcard also passes over the safelist, which a named kick or ban does not.
TEST_F(CommandTest, KicksAndBansReachOnlyUsersBelowTheSpeaker) {
    slot->roster.Clear();
    // The server names the bot in chat as it does an account logged on twice.
    server.Send(0x0A, QByteArray("HalcyonBot#2\0RATS\0HalcyonBot\0", 29));
    // Waits until the chat packet has been handled before the unique name it carries is checked.
    Barrier();
    ASSERT_EQ(slot->bncs.UniqueName, "HalcyonBot#2");
    for (const char* user : {"Owner", "op", "Kicker", "SafeGuy", "HalcyonBot", "carol", "HalcyonBot#2"})
        slot->roster.Add(user, 0);
    // A named kick still reaches the safelisted user (the SafeGuy case); the wildcard cases pass
    // over it.
    slot->safelist.Assign({"safeguy"});
    const QByteArray refused = "You cannot kick or ban a user with the same or more access than you!";
    const struct {
        const char* speaker;
        const char* line;
        QList<QByteArray> queued;
    } cases[] = {
        {"Op", "!ban Owner", {refused}},
        {"Op", "!ban OP", {refused}},
        {"Op", "!kick owner", {refused}},
        {"Op", "!ipban Owner spam", {refused}},
        {"Owner", "!ban halcyonbot", {refused}},
        {"Owner", "!kick HalcyonBot", {refused}},
        {"Owner", "!ban halcyonbot#2", {refused}},
        {"Op", "!ban Kicker", {"/ban kicker Banned"}},
        {"Op", "!kick SafeGuy", {"/kick safeguy Kicked"}},
        {"Op", "!ban *", {"/ban Kicker Wildcard - Banned", "/ban carol Wildcard - Banned"}},
        {"Owner", "!kick * bye", {"/kick op bye", "/kick Kicker bye", "/kick carol bye"}},
    };
    // After a refusal, nothing is logged and the ban counter stays where it was.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const int bans = slot->moderation.banCount;
        const Outcome out = Run(c.speaker, c.line);
        EXPECT_EQ(out.queued, c.queued);
        // value(0) returns an empty array for an empty list, so a case that queues nothing is
        // never treated as a refusal.
        if (c.queued.value(0) == refused) {
            EXPECT_TRUE(out.logged.isEmpty());
            EXPECT_EQ(slot->moderation.banCount, bans);
        }
    }
}

TEST_F(CommandTest, TheBanCounterCountsBanCommandsNotUsers) {
    for (const char* user : {"spam1", "spam2", "spam3"})
        slot->roster.Add(user, 0);
    Run("Op", "!ban spam*");
    Run("Op", "!ipban x");
    Run("Op", "!kick y");
    Run("Mod", "!permban z");
    Run("Op", "!ban");
    // Only !ban spam* and !ipban x count: the wildcard ban counts once for three users, and
    // neither the kick, the !permban from Mod, nor the argument-less !ban adds to the count.
    EXPECT_EQ(slot->moderation.banCount, 2);
    EXPECT_EQ(Run("Kicker", "!bancount").queued, QList<QByteArray>{"I have banned 2 users since I was loaded."});
}

TEST_F(CommandTest, DateAndTimeFollowTheSystemFormats) {
    const QByteArray date = Run("Friend", "!date").queued.value(0);
    EXPECT_TRUE(date.startsWith("The date on this system is: ")) << date.toStdString();
    // 28 is the length of "The date on this system is: ", so mid(28) leaves just the formatted
    // date.
    EXPECT_EQ(date.mid(28), QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat).toUtf8());
    const QByteArray time = Run("Friend", "!time").queued.value(0);
    EXPECT_TRUE(time.startsWith("The time on this system is: ")) << time.toStdString();
    EXPECT_FALSE(time.mid(28).isEmpty());
}

TEST_F(CommandTest, QuitEndsTheProgramWithoutAReply) {
    // Counts QuitRequested emissions: Admin's !quit emits nothing, Owner's emits once, and neither
    // queues a reply.
    QSignalSpy quit(&host, &BotHost::QuitRequested);
    EXPECT_TRUE(Run("Admin", "!quit").queued.isEmpty());
    EXPECT_EQ(quit.count(), 0);
    EXPECT_TRUE(Run("Owner", "!quit").queued.isEmpty());
    EXPECT_EQ(quit.count(), 1);
}

// The main path from the channel: a line of talk, the queue's pace, the text at the server.
TEST_F(CommandTest, ACommandSaidInTheChannelIsAnsweredThroughTheQueue) {
    // Unlike Run, which only inspects the queue, this lets queued lines leave on the queue's timer
    // and reach the test server's chat record in order.
    HoldQueue(false);
    Talk("Kicker", "!kick Bob");
    Talk("Friend", "!time");
    ASSERT_TRUE(WaitUntil([&] { return bnet.chat.size() >= 2; }, 4000));
    EXPECT_EQ(bnet.chat.value(0), "/kick bob Kicked");
    EXPECT_TRUE(bnet.chat.value(1).startsWith("The time on this system is: "));
    ASSERT_TRUE(WaitUntil([&] { return !slot->queueTimer.isActive(); }, 2000)) << "an empty queue stops its timer";
}

} // namespace
