/*
 * Tests the commands that change settings, timers and other profiles, using the same command
 * fixture. Stored reads one key from the [Settings] section of slot 1's settings file, so each
 * test checks the file as well as the reply and the slot's state. Several tests then drive events
 * (joins, chat, a dropped server connection, the output queue's timer) and wait with Barrier or
 * WaitUntil. This shows each written value in use, not only stored.
 */
#include "CommandFixture.h"

#include "bot/ProfileLoader.h"

#include <QSignalSpy>

namespace {

const QByteArray E = CommandProcessor::ErrorReply;

class SettingCommands : public CommandTest {
protected:
    // ReadIniValue gives an empty value for a key that is not in the file;
    // ValuesFromChatCannotAddLinesKeysOrSections relies on this.
    QByteArray Stored(const char* key) const { return ReadIniValue("Settings", key, host.SettingsPath(1)); }
};

// Each case lists the reply, the log lines and the value stored. Only !pingban logs anything. ON,
// off and Off are accepted in any case, and a number is stored as Ping Limit instead of switching
// ping banning on or off.
TEST_F(SettingCommands, SwitchesAreWrittenAndTakeEffectAtTheNextEvent) {
    const struct {
        const char* line;
        const char* key;
        const char* value;
        QList<QByteArray> queued;
        QStringList logged;
    } cases[] = {
        {"!pingban ON",
         "Ping Ban",
         "True",
         {"Ping Ban => ON"},
         {"00ff00:(1) Mod has activated ping banning."}},
        {"!pingban off",
         "Ping Ban",
         "False",
         {"Ping Ban => OFF"},
         {"ff0000:(1) Mod has disabled ping banning."}},
        {"!pingban 250",
         "Ping Limit",
         "250",
         {"Ping Ban => 250ms."},
         {"00ff00:(1) Mod has set Ping Ban to ban anything higher then 250ms."}},
        {"!channeltalk on", "Show Channel Talk", "True", {"Show Channel Talk => ON"}, {}},
        {"!channeltalk OFF", "Show Channel Talk", "False", {"Show Channel Talk => OFF"}, {}},
        {"!hashban on", "Hash Ban", "True", {"Hash Ban => ON"}, {}},
        {"!hashban Off", "Hash Ban", "False", {"Hash Ban => OFF"}, {}},
        {"!loadban on", "Load Ban", "True", {"Load Ban => ON"}, {}},
        {"!floodban on", "Flood Ban", "True", {"Flood Ban => ON"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const Outcome out = Run("Mod", c.line);
        EXPECT_EQ(out.queued, c.queued);
        EXPECT_EQ(out.logged, c.logged);
        EXPECT_EQ(Stored(c.key), c.value);
    }
    // The last switch case, "!pingban off", left the value False, and setting the limit to 250 did
    // not change it.
    EXPECT_EQ(Stored("Ping Ban"), "False") << "a limit leaves the switch alone";
    // !floodban on started the flood timer, and switching it off stops the timer.
    EXPECT_TRUE(slot->floodTimer.isActive());
    Run("Mod", "!floodban off");
    EXPECT_FALSE(slot->floodTimer.isActive());

    // At once: the next join reads the file.
    Join("a#b");
    // Barrier lets the join be handled before the check. With hash banning still off, the name
    // containing '#' is only recorded as the last join.
    Barrier();
    EXPECT_EQ(slot->moderation.lastJoined, "a#b");
    Run("Mod", "!hashban on");
    Join("c#d");
    Barrier();
    EXPECT_EQ(Queued().constLast(), "/ban c#d Hash Ban");
}

// The settings values carry line breaks and a tab meant to start new lines, sections or keys.
TEST_F(SettingCommands, ValuesFromChatCannotAddLinesKeysOrSections) {
    const QString file = host.SettingsPath(1);
    const QByteArray before = ReadIniValue("Login", "Password", file);
    Run("Mod", "!pingban 250\r\n[Login]\r\nPassword=stolen\r\nLoad Ban=True");
    Run("Admin", "!settrigger !\n[Settings]\nHash\tBan=True");
    // The password under [Login] is unchanged, and neither Load Ban nor Hash Ban was created.
    // Everything after "250" stayed inside the one Ping Limit value.
    EXPECT_EQ(ReadIniValue("Login", "Password", file), before);
    EXPECT_EQ(Stored("Load Ban"), "");
    EXPECT_EQ(Stored("Hash Ban"), "");
    EXPECT_TRUE(Stored("Ping Limit").startsWith("250 "));
    QFile settings(file);
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    QList<QByteArray> sections;
    for (const QByteArray& line : settings.readAll().split('\n'))
        if (line.startsWith('['))
            sections.append(line.trimmed());
    // The file still has exactly its two sections, in their original order.
    EXPECT_EQ(sections, (QList<QByteArray>{"[Login]", "[Settings]"}));
}

TEST_F(SettingCommands, TheQueueWaitIsCheckedBeforeItIsWritten) {
    Outcome out = Run("Admin", "!queue 60000");
    EXPECT_EQ(out.queued, QList<QByteArray>{"The queue will now wait 60000 milliseconds before it responds to a command."});
    EXPECT_EQ(out.logged, QStringList{"ffff00:(1) Admin has set the queue's wait time to 60000ms!"});
    EXPECT_EQ(Stored("Queue Wait"), "60000");

    // 60000 is the largest wait accepted. A larger number, a word, a negative number or no value
    // leave the stored 60000 in place.
    for (const char* line : {"!queue 60001", "!queue soon", "!queue -1", "!queue"}) {
        SCOPED_TRACE(line);
        Run("Admin", line);
        EXPECT_EQ(Stored("Queue Wait"), "60000") << "nothing written";
    }
    // A fractional wait is accepted and stored as typed.
    EXPECT_EQ(Run("Admin", "!queue 1.5").queued.value(0),
              "The queue will now wait 1.5 milliseconds before it responds to a command.");
    // Whatever the command stores, loading the profile can use.
    QSignalSpy failed(&host, &BotHost::ProfileLoadFailed);
    slot->outputQueue.Clear(); // an idle queue takes the wait at once
    EXPECT_TRUE(LoadProfile(host, 1, "alpha", false));
    // Reloading the profile turns the stored 1.5 into a 2 ms queue interval, and no load failure
    // is signalled.
    EXPECT_EQ(slot->queueTimer.interval(), 2);
    EXPECT_EQ(failed.count(), 0);
}

// A long wait set while lines are pending must not hold them: the countdown under way runs out as
// it was, and the command's own reply sets the pace again.
TEST_F(SettingCommands, SettingTheQueueWaitNeverStretchesARunningCountdown) {
    // The queue runs long enough for the three lines to start its timer. It is then held, and the
    // remaining time is recorded as the bound that neither the command nor the reload may exceed.
    HoldQueue(false);
    for (const char* line : {"one", "two", "three"})
        host.QueueLine(1, line);
    ASSERT_TRUE(slot->queueTimer.isActive());
    HoldQueue(true);
    const int before = slot->queueTimer.remainingTime();
    Run("Admin", "!queue 20000");
    EXPECT_LE(slot->queueTimer.remainingTime(), before);
    // The settings file is set to 60000 behind the command's back, so the !reload reads a long
    // wait while lines are still pending.
    ASSERT_TRUE(WriteIniValue("Settings", "Queue Wait", "60000", host.SettingsPath(1)));
    Run("Admin", "!reload");
    EXPECT_LE(slot->queueTimer.remainingTime(), before);
    HoldQueue(false);
    ASSERT_TRUE(WaitUntil([&] { return bnet.chat.contains("one") && bnet.chat.contains("two"); }, 5000));
    // Once released, both lines are sent, and the interval is the one the command's own reply set.
    EXPECT_EQ(slot->queueTimer.interval(), OutputQueue::Pace(5)) << "the pace the last reply set";
}

TEST_F(SettingCommands, GreetAndAnnounceAreSetFromTheChannel) {
    EXPECT_EQ(Run("Admin", "!greet Hi %user%, welcome").queued, QList<QByteArray>{"Greet => Hi %user%, welcome"});
    EXPECT_EQ(Stored("Greet"), "Hi %user%, welcome");
    // OFF stores an empty greet. Mod gets no reply at all to !greet.
    EXPECT_EQ(Run("Admin", "!greet OFF").queued, QList<QByteArray>{"Greet => OFF"});
    EXPECT_EQ(Stored("Greet"), "");
    EXPECT_TRUE(Run("Mod", "!greet x").queued.isEmpty());

    // Started by the command, said at its interval, stopped by the command.
    EXPECT_EQ(Run("Admin", "!announce 5 Read the rules").queued,
              QList<QByteArray>{"Announce => every 5 minutes: Read the rules"});
    EXPECT_EQ(Stored("Announce Every"), "5");
    ASSERT_TRUE(slot->announceTimer.isActive());
    // The interval is given in minutes and stored in milliseconds: 5 minutes is 5 * 60 * 1000 =
    // 300000 ms.
    EXPECT_EQ(slot->announceTimer.interval(), 5 * 60 * 1000);
    slot->announceTimer.start(10); // a shorter wait for the test; the tick sets the interval again
    ASSERT_TRUE(WaitUntil([&] { return Queued().contains("Read the rules"); }));
    EXPECT_EQ(slot->announceTimer.interval(), 5 * 60 * 1000);
    // A missing interval, zero, a word, no text, or 10081 all end in E.
    for (const char* line : {"!announce", "!announce 0 x", "!announce soon x", "!announce 5", "!announce 10081 x"})
        EXPECT_EQ(Run("Admin", line).queued, QList<QByteArray>{E}) << line;

    // Said by the bot again and again: never a command for the server, only talk or an action, and
    // never longer than the settings file keeps.
    for (const QByteArray& line : QList<QByteArray>{"!greet /ban %user%", "!greet /KICK %user%",
                                                    "!announce 5 /designate friend", "!announce 5 /squelch x",
                                                    "!greet /me", "!greet " + QByteArray(128, 'g'),
                                                    "!announce 5 " + QByteArray(128, 'a')})
        EXPECT_EQ(Run("Admin", line).queued, QList<QByteArray>{E}) << line.constData();
    // The rejected lines left the earlier announce and the empty greet in place. /me and /emote
    // are accepted, because they make the bot speak rather than give the server a command.
    EXPECT_EQ(Stored("Announce"), "Read the rules");
    EXPECT_EQ(Stored("Greet"), "");
    EXPECT_EQ(Run("Admin", "!greet /me waves at %user%").queued,
              QList<QByteArray>{"Greet => /me waves at %user%"});
    EXPECT_EQ(Run("Admin", "!announce 5 /emote reads the rules").queued,
              QList<QByteArray>{"Announce => every 5 minutes: /emote reads the rules"});
    EXPECT_EQ(Run("Admin", "!announce off").queued, QList<QByteArray>{"Announce => OFF"});
    EXPECT_FALSE(slot->announceTimer.isActive());
}

// The announcement stops with the connection and starts again in the channel.
TEST_F(SettingCommands, AnnouncementsSurviveAReconnect) {
    Run("Admin", "!announce 2 Hello");
    ASSERT_TRUE(slot->announceTimer.isActive());
    // Reconnecting is switched on, with short waits so the test reconnects quickly.
    SetSetting("Reconnect", "True");
    slot->reconnect.SetWaits(50, 200);
    const int before = server.connections;
    server.CloseClient();
    ASSERT_TRUE(WaitUntil([&] { return !slot->bncs.IsOnline; }));
    // Losing the connection stops the announcement timer. After a new connection is counted, the
    // timer runs again at the same 2 minute interval.
    EXPECT_FALSE(slot->announceTimer.isActive());
    ASSERT_TRUE(WaitUntil([&] { return server.connections > before && slot->announceTimer.isActive(); }));
    EXPECT_EQ(slot->announceTimer.interval(), 2 * 60 * 1000);
}

TEST_F(SettingCommands, SetTriggerStoresTheTriggerAndTheBotAnswersToIt) {
    EXPECT_EQ(Run("Admin", "!settrigger .").queued, QList<QByteArray>{"Trigger set: ."});
    EXPECT_EQ(slot->moderation.trigger, ".");
    EXPECT_EQ(Stored("Trigger"), ".");
    // With the trigger ".", ".ver" is answered, while "!ver" is no longer taken as a command.
    EXPECT_EQ(Run("Reader", ".ver").queued.size(), 1);
    EXPECT_TRUE(Run("Reader", "!ver").queued.isEmpty());

    Run("Admin", ".settrigger ab");
    // Only one character is ever compared with the trigger.
    const qsizetype queued = Queued().size();
    // The trigger is now "ab". "abver" must queue nothing, while the following line, which begins
    // with two backslashes, gets the version reply.
    Talk("Reader", "abver");
    Barrier();
    EXPECT_EQ(Queued().size(), queued);
    Talk("Reader", "\\\\ver");
    Barrier();
    EXPECT_EQ(Queued().constLast(), "Halcyon v0.6.1 by the Halcyon project");
}

TEST_F(SettingCommands, ClearQueueDropsEverythingWaitingAndAnswersFirst) {
    for (int i = 0; i < 20; ++i)
        host.QueueLine(1, "/ban user" + QByteArray::number(i) + " Massload Ban");
    // Twenty lines are waiting when !cq runs. Afterwards only the reply is left in the queue, and
    // sending it starts the timer again at 500 ms.
    const Outcome out = Run("Friend", "!cq");
    EXPECT_EQ(Queued(), QList<QByteArray>{"Queue cleared!"});
    EXPECT_EQ(out.logged, QStringList{"00ff00:(1) Friend has cleared the Load Ban queue!"});
    EXPECT_TRUE(slot->queueTimer.isActive()) << "the reply started the timer again";
    EXPECT_EQ(slot->queueTimer.interval(), 500);
}

TEST_F(SettingCommands, ReloadReadsTheSettingsAndEveryListAgain) {
    const QString folder = dir.path();
    ASSERT_TRUE(SaveList(ProfileFile(folder, "alpha", ListFileName::Database), {"Admin 90", "newbie 10"}));
    ASSERT_TRUE(SaveList(ProfileFile(folder, "alpha", ListFileName::TagBan), {"[t]"}));
    ASSERT_TRUE(SaveList(ProfileFile(folder, "alpha", ListFileName::Phraseban), {"p"}));
    ASSERT_TRUE(SaveList(ProfileFile(folder, "alpha", ListFileName::Locked), {"l"}));
    ASSERT_TRUE(SaveList(ProfileFile(folder, "alpha", ListFileName::Banned), {"b"}));
    ASSERT_TRUE(SaveList(ProfileFile(folder, "alpha", ListFileName::Binded), {"beta"}));
    // Every list file and the trigger are changed on disk only, so the slot's values can come only
    // from the reload.
    ASSERT_TRUE(WriteIniValue("Settings", "Trigger", "?", host.SettingsPath(1)));
    const Outcome out = Run("Admin", "!reload");
    EXPECT_EQ(out.queued, QList<QByteArray>{"Reloaded settings and databases!"});
    EXPECT_EQ(out.logged, QStringList{"00ff00:(1) Admin has reloaded all files!"});
    EXPECT_EQ(slot->moderation.trigger, "?");
    EXPECT_EQ(slot->userDatabase.CountOf("newbie"), 1);
    // The looked-up values differ in case from the stored ones, so these checks show that matching
    // ignores case. The tag "[t]" is also found inside "a[t]".
    EXPECT_TRUE(slot->tagBans.FoundIn("a[t]"));
    EXPECT_TRUE(slot->phraseBans.FoundIn("P"));
    EXPECT_TRUE(slot->lockedNames.Contains("L"));
    EXPECT_TRUE(slot->bannedNames.Contains("B"));
    EXPECT_EQ(slot->boundProfiles, TextList{"beta"});
    EXPECT_FALSE(slot->userDatabase.IndexOf("Owner").has_value()) << "the old list is gone";
}

TEST_F(SettingCommands, LoadConnectAndBindAddressOtherProfilesByName) {
    QString error;
    for (const char* name : {"beta", "gamma"}) {
        ASSERT_EQ(CreateProfile(dir.path(), name, &error), name);
        ASSERT_TRUE(SaveList(ProfileFile(dir.path(), name, ListFileName::Database), {"admin 90"}));
    }
    // beta's server is not there: connecting only starts an attempt.
    ASSERT_TRUE(WriteIniValue("Login", "Server", "127.0.0.1:1", SettingsFile(dir.path(), "beta")));

    EXPECT_EQ(Run("Owner", "!load beta").queued, QList<QByteArray>{"Loaded profile: beta"});
    // The profile a name stands for in any letter case, as the profile loader finds it.
    ASSERT_TRUE(WriteIniValue("Login", "Username", "GammaBot", SettingsFile(dir.path(), "gamma")));
    // "Gamma" loads the folder "gamma" into slot 3, which takes its username from gamma's own
    // settings. The reply repeats the name as typed.
    EXPECT_EQ(Run("Owner", "!load Gamma").queued, QList<QByteArray>{"Loaded profile: Gamma"});
    ASSERT_EQ(host.SlotCount(), 3);
    EXPECT_EQ(host.ProfileName(3), "gamma");
    EXPECT_EQ(host.Slot(3)->bncs.Username, "GammaBot");
    EXPECT_FALSE(host.Slot(3)->bncs.IsOnline);

    // A name containing a path part, a profile that does not exist, and a profile already loaded
    // in another case all end in E, and the slot count stays at 3.
    EXPECT_EQ(Run("Owner", "!load ../alpha").queued, QList<QByteArray>{E});
    const Outcome missing = Run("Owner", "!load nosuch");
    EXPECT_EQ(missing.queued, QList<QByteArray>{E});
    EXPECT_EQ(missing.logged, QStringList{"ff0000:(1) There is no profile \"nosuch\"."});
    EXPECT_EQ(Run("Owner", "!load BETA").queued, QList<QByteArray>{E}) << "loaded already";
    EXPECT_EQ(host.SlotCount(), 3);

    // Profile names are matched in any case. alpha is online already, while beta's attempt is
    // written to slot 2's log.
    EXPECT_EQ(Run("Owner", "!connect ALPHA").queued, QList<QByteArray>{"That profile is already connected!"});
    EXPECT_EQ(Run("Owner", "!connect Beta").queued, QList<QByteArray>{"Connecting bot: Beta"});
    EXPECT_TRUE(host.Slot(2)->activityLog.data(host.Slot(2)->activityLog.index(host.Slot(2)->activityLog.rowCount() - 1))
                    .toString()
                    .contains("(2) Connecting..."));
    EXPECT_TRUE(host.Slot(2)->outputQueue.isEmpty()) << "replies go to the commanding slot";

    // Unknown names such as delta are dropped, and the known ones are stored in slot order
    // whatever order they were typed in. A later bind of only unknown names leaves the list as it
    // was.
    EXPECT_EQ(Run("Admin", "!bind GAMMA beta delta").queued,
              QList<QByteArray>{"The entered profiles now have their databases binded to this one."});
    EXPECT_EQ(slot->boundProfiles, (TextList{"beta", "gamma"})) << "in tab order";
    EXPECT_EQ(Own(ListFileName::Binded), "beta\r\ngamma\r\n");
    Run("Admin", "!bind delta");
    EXPECT_EQ(slot->boundProfiles, (TextList{"beta", "gamma"}));
}

TEST_F(SettingCommands, InviteNeedsWarcraftIIIExactly) {
    // Only WAR3 is accepted; W3XP gets the refusal reply. An accepted invite must reach the test
    // server as frame 0x77.
    slot->bncs.Product = "W3XP";
    EXPECT_EQ(Run("Mod", "!invite bob").queued,
              QList<QByteArray>{"You cannot invite a user to a clan if you're not on WarCraft III."});
    slot->bncs.Product = "WAR3";
    EXPECT_EQ(Run("Mod", "!invite bob").queued, QList<QByteArray>{"Clan Invite => bob"});
    EXPECT_TRUE(server.WaitForFrame(0x77));
    EXPECT_EQ(Run("Mod", "!invite").queued, QList<QByteArray>{E});
}

} // namespace
