#include "support/ChannelBot.h"
#include "support/LogTexts.h"

#include <QSignalSpy>

namespace {

TEST_F(ChannelBot, ALockedUserIsIgnoredAltogether) {
    slot->lockedNames.Assign({"MUTE"});
    slot->phraseBans.Assign({"spam"});
    slot->userDatabase.Assign({"mute 100"});
    QSignalSpy commands(&host, &BotHost::CommandEntered);
    Talk("mute", "spam ?trigger");
    Talk("mute", "?trigger");
    Talk("mute", "!ver");
    Barrier();
    EXPECT_TRUE(SaidAtOnce().isEmpty());
    EXPECT_TRUE(Queued().isEmpty());
    EXPECT_EQ(commands.count(), 0);
    EXPECT_TRUE(slot->moderation.lastSpeaker.isEmpty());
}

TEST_F(ChannelBot, ABannedPhraseBansAtOnceInAnyLetterCase) {
    slot->phraseBans.Assign({"buy gold", "spam"});
    Talk("seller", "SPAMMER here");
    Talk("shop", "cheap: Buy GOLD now");
    Talk("fine", "hello");
    Barrier();
    EXPECT_EQ(SaidAtOnce(), (QList<QByteArray>{"/ban seller Phrase Banned", "/ban shop Phrase Banned"}));
    EXPECT_TRUE(Queued().isEmpty()) << "not through the queue";
    EXPECT_EQ(slot->moderation.lastSpeaker, "fine");

    slot->phraseBans.Assign({""});
    Talk("anyone", "anything");
    Barrier();
    EXPECT_EQ(SaidAtOnce(), QList<QByteArray>{"/ban anyone Phrase Banned"});
}

// The answer goes out at once, so a burst of queries must not become a burst of answers: once per
// query however often the speaker is listed, and once in a few seconds per speaker.
TEST_F(ChannelBot, TheTriggerQueryIsAnsweredOnceAndNotAgainSoon) {
    slot->userDatabase.Assign({"ann 20", "bob 5", "ANN -1"});
    Talk("Ann", "?TRIGGER");
    Talk("bob", "?trigger");
    Talk("cid", "?trigger");
    Talk("bob", "?trigger now");
    for (int i = 0; i < 20; ++i)
        Talk("ann", "?trigger");
    Barrier();
    EXPECT_EQ(SaidAtOnce(), (QList<QByteArray>{"Halcyon's trigger is: !", "Halcyon's trigger is: !"}));

    slot->moderation.triggerAnswers["ann"] -= 5000; // as if five seconds had passed
    Talk("ann", "?trigger");
    Talk("bob", "?trigger");
    Barrier();
    EXPECT_EQ(SaidAtOnce(), QList<QByteArray>{"Halcyon's trigger is: !"});
}

// A command that the speaker may run is not a banned phrase; the same line from a user who may
// not run it, or a line that is no command, is.
TEST_F(ChannelBot, ACommandTheSpeakerMayRunIsNeverABannedPhrase) {
    slot->userDatabase.Assign({"mod 80", "friend 20"});
    slot->phraseBans.Assign({"buy gold"});
    Talk("mod", "!phrasedel buy gold");
    Barrier();
    EXPECT_TRUE(SaidAtOnce().isEmpty());
    EXPECT_EQ(Queued(), QList<QByteArray>{"Phrase deleted: buy gold"});
    EXPECT_FALSE(slot->phraseBans.FoundIn("buy gold"));

    slot->phraseBans.Assign({"buy gold"});
    Talk("friend", "!phrasedel buy gold");
    Talk("mod", "buy gold here");
    Talk("mod", "!nosuch buy gold");
    Barrier();
    EXPECT_EQ(SaidAtOnce(), (QList<QByteArray>{"/ban friend Phrase Banned", "/ban mod Phrase Banned",
                                               "/ban mod Phrase Banned"}));
}

// The safelist's users are never banned by the automatic rules.
TEST_F(ChannelBot, TheSafelistShieldsFromThePhraseAndTheFloodRules) {
    SetSetting("Flood Ban", "True");
    slot->safelist.Assign({"Pal"});
    slot->phraseBans.Assign({"spam"});
    Talk("pal", "spam spam");
    Join("PAL");
    Talk("PAL", "hi");
    Leave("PAL");
    Barrier();
    EXPECT_TRUE(SaidAtOnce().isEmpty());
    EXPECT_TRUE(Queued().isEmpty());
}

TEST_F(ChannelBot, CommandLinesReachTheProcessor) {
    slot->userDatabase.Assign({"ann 20"});
    QSignalSpy commands(&host, &BotHost::CommandEntered);
    const struct {
        QByteArray trigger;
        QByteArray line;
        bool command;
    } cases[] = {
        {"!", "!ver", true},          {"!", "\\\\ver", true},  {"!", "ver!", false},
        {"ab", "abver", false},       {"ab", "\\\\ver", true}, {"", "\\\\ver", true},
        {"?", "?trigger", true},      {".", ".ver", true},     {"!", "\\ver", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        slot->moderation.trigger = c.trigger;
        commands.clear();
        Talk("ann", c.line);
        Barrier();
        EXPECT_EQ(commands.count(), c.command ? 1 : 0);
        EXPECT_EQ(slot->moderation.lastSpeaker, "ann");
    }
    // With "?" as the trigger, the query is answered and also handed on.
    EXPECT_EQ(SaidAtOnce().count("Halcyon's trigger is: ?"), 1);
}

TEST_F(ChannelBot, AUserWhoJoinsSpeaksAndLeavesFirstIsFloodBanned) {
    SetSetting("Flood Ban", "True");
    Join("flooder");
    Talk("flooder", "hi");
    Leave("flooder");
    Barrier();
    EXPECT_EQ(Queued(), QList<QByteArray>{"/ban flooder Flood Ban"});

    // Someone else spoke in between: no flood.
    Join("guest");
    Talk("guest", "hi");
    Talk("ann", "hello guest");
    Leave("guest");
    // The switch is read at the leave.
    Join("late");
    Talk("late", "x");
    SetSetting("Flood Ban", "False");
    Leave("late");
    Barrier();
    EXPECT_EQ(Queued(), QList<QByteArray>{"/ban flooder Flood Ban"});
}

TEST_F(ChannelBot, WhileTheFloodTimerRunsTheFirstLeaveAfterEachTickOnlyClearsTheMark) {
    SetSetting("Flood Ban", "True");
    slot->floodTimer.start();
    ASSERT_TRUE(WaitUntil([&] { return slot->moderation.floodMarked; }, 3000));
    // No second tick may mark the check again before the second leave.
    slot->floodTimer.stop();
    Join("first");
    Talk("first", "x");
    Leave("first");
    Join("second");
    Talk("second", "x");
    Leave("second");
    Barrier();
    EXPECT_EQ(Queued(), QList<QByteArray>{"/ban second Flood Ban"});
}

// Twenty users join, speak and leave a thousand times between them while the bot cannot ban
// them: each ban is queued and told once, and the log counts the rest instead of a line each.
TEST_F(ChannelBot, AFloodOfTheSameUsersQueuesEachFloodBanOnce) {
    SetSetting("Flood Ban", "True");
    QByteArray flood;
    for (int cycle = 0; cycle < 50; ++cycle) {
        for (int user = 0; user < 20; ++user) {
            const QByteArray name = "flooder" + QByteArray::number(user);
            for (const auto& [id, text] : {std::pair<qint32, QByteArray>{0x02, "RATS 0 0 0 0 0 0 0 0 RATS"},
                                           {0x05, "spam"},
                                           {0x03, {}}})
                flood += PacketBuilder::ChatFrame(0x0F, FakeBattleNet::ChatEvent(id, 0, 0, name, text));
        }
    }
    server.SendRaw(flood);
    Barrier();
    EXPECT_EQ(Queued().size(), 20);
    EXPECT_EQ(LogTexts(slot->activityLog).filter("Flood ban: banning").size(), 20);
    ASSERT_TRUE(WaitUntil(
        [&] {
            return LogTexts(slot->activityLog)
                .contains("(1) 980 bans were not queued again: those users' bans already wait in the queue.");
        },
        5000));
}

} // namespace
