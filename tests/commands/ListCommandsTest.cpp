/*
 * Tests the list-changing chat commands through the fixture's Run, which returns the replies
 * queued and the lines logged for one command. Each test seeds the slot's lists in memory, runs
 * commands as named speakers, then checks the replies, the log, the list in memory, the profile's
 * own file (Own) and the files of bound profiles (File). SetUp adds a second profile, beta, with
 * its own database. Comparing beta's file with BetaDatabaseFile shows whether a command wrote
 * through the binding. Most tests bind by setting slot->boundProfiles directly; only
 * BoundProfilesTakeChangesOnlyFromTheirOwnTrustedUsers goes through !bind.
 */
#include "CommandFixture.h"

#include <QDir>

namespace {

// This is the single reply a test expects when a command is malformed or its save fails.
const QByteArray E = CommandProcessor::ErrorReply;
// beta's own database: the speakers of these tests may change the lists bound to it.
const TextList BetaDatabase = {"betaonly 50", "Admin 90", "Mod 80"};
// These are the entries of BetaDatabase as written with CRLF endings. A test that finds this exact
// content knows beta's file was left alone.
const QByteArray BetaDatabaseFile = "betaonly 50\r\nAdmin 90\r\nMod 80\r\n";

// Commands that change a list: the list, its file, the bound profiles' files, and the answers.
class ListCommands : public CommandTest {
protected:
    // The base fixture runs first, because dir and slot come from it. ASSERT stops the test if
    // beta cannot be created or its database cannot be saved.
    void SetUp() override {
        CommandTest::SetUp();
        QString error;
        ASSERT_EQ(CreateProfile(dir.path(), "beta", &error), "beta") << error.toStdString();
        ASSERT_TRUE(SaveList(ProfileFile(dir.path(), "beta", ListFileName::Database), BetaDatabase));
    }
    // This writes the bound list straight into the slot. No file is written and none of the checks
    // !bind makes are run.
    void Bind(const TextList& profiles) { slot->boundProfiles = profiles; }
};

// The old "bob 20" entry is found without regard to case and removed, and "Bob 89" is appended at
// the end. The bound profile's file receives a copy of the own file rather than a merge.
TEST_F(ListCommands, SetUserGivesALevelBelowTheSpeakersAndReplacesTheOldEntry) {
    slot->userDatabase.Assign({"Admin 90", "bob 20", "Owner 100"});
    Bind({"beta"});
    Outcome out = Run("Admin", "!setuser Bob 89");
    EXPECT_EQ(out.queued, QList<QByteArray>{"Access set: Bob => 89"});
    EXPECT_EQ(out.logged, QStringList{"00ff00:(1) Admin added Bob with access 89 to the user database!"});
    EXPECT_EQ(slot->userDatabase, (TextList{"Admin 90", "Owner 100", "Bob 89"}));
    EXPECT_EQ(Own(ListFileName::Database), "Admin 90\r\nOwner 100\r\nBob 89\r\n");
    EXPECT_EQ(File("beta", ListFileName::Database), Own(ListFileName::Database)) << "bound: overwritten, not merged";

    EXPECT_EQ(Run("Admin", "!setuser carol 90").queued,
              QList<QByteArray>{"You cannot add a user with the same or more access than you!"});
    // Owner at 100 may store 89.6 as typed. The next line expects carol, stored as 89.6, to be
    // treated as level 90.
    EXPECT_EQ(Run("Owner", "!setuser carol 89.6").queued, QList<QByteArray>{"Access set: carol => 89.6"});
    EXPECT_EQ(Run("carol", "!setuser dave 1").queued, QList<QByteArray>{"Access set: dave => 1"}) << "89.6 is 90";
    // The stored level may be negative. A missing name, a missing level, or a level that is not a
    // number all end in E.
    EXPECT_EQ(Run("Owner", "!setuser low -1").queued, QList<QByteArray>{"Access set: low => -1"});
    for (const char* line : {"!setuser", "!setuser dave", "!setuser dave lots"})
        EXPECT_EQ(Run("Owner", line).queued, QList<QByteArray>{E}) << line;
}

TEST_F(ListCommands, NobodyChangesRemovesOrLocksAUserWithAsMuchAccessOrMore) {
    slot->userDatabase.Assign({"Admin 90", "Peer 90", "Owner 100", "Mod 80", "Text none"});
    Bind({"beta"});
    // The comma expression saves the seeded list as alpha's database file, then reads it back
    // through Own. own therefore holds the file as it was before any of the refused commands.
    const QByteArray own = (SaveList(ProfileFile(dir.path(), "alpha", ListFileName::Database), slot->userDatabase.Entries()),
                            Own(ListFileName::Database));
    const QByteArray refused = "You cannot modify a user with the same or more access than you!";
    // Targets are matched in any letter case, and a level equal to the speaker's 90 is refused
    // just like a higher one.
    for (const char* line : {"!setuser Owner 50", "!setuser peer 10", "!deluser OWNER", "!deluser Peer",
                             "!lock owner", "!lock Admin"}) {
        SCOPED_TRACE(line);
        const Outcome out = Run("Admin", line);
        EXPECT_EQ(out.queued, QList<QByteArray>{refused});
        EXPECT_TRUE(out.logged.isEmpty());
    }
    EXPECT_EQ(slot->userDatabase, (TextList{"Admin 90", "Peer 90", "Owner 100", "Mod 80", "Text none"}));
    EXPECT_TRUE(slot->lockedNames.isEmpty());
    EXPECT_EQ(Own(ListFileName::Database), own);
    EXPECT_EQ(File("beta", ListFileName::Database), BetaDatabaseFile) << "nothing written to bound profiles";

    // Lower users, users without a level and users without an entry stay within reach.
    EXPECT_EQ(Run("Admin", "!setuser mod 10").queued, QList<QByteArray>{"Access set: mod => 10"});
    EXPECT_EQ(Run("Admin", "!deluser text").queued, QList<QByteArray>{"Removed: text"});
    EXPECT_EQ(Run("Admin", "!lock stranger").queued, QList<QByteArray>{"Locked access: stranger"});
}

// Only the first entry that matches in any case is removed. "bob 10" goes and "BOB 20" stays.
TEST_F(ListCommands, DelUserRemovesTheFirstEntryAndAlwaysWritesTheBoundProfiles) {
    slot->userDatabase.Assign({"Admin 90", "bob 10", "BOB 20"});
    Bind({"beta"});
    Outcome out = Run("Admin", "!deluser Bob");
    EXPECT_EQ(out.queued, QList<QByteArray>{"Removed: Bob"});
    EXPECT_EQ(out.logged, QStringList{"ff0000:(1) Admin removed Bob from the user database!"});
    EXPECT_EQ(slot->userDatabase, (TextList{"Admin 90", "BOB 20"}));

    // beta's file is reset so the next write can be seen. "!deluser nobody" removes nothing and
    // gets no reply, yet beta is still rewritten with the current list.
    ASSERT_TRUE(SaveList(ProfileFile(dir.path(), "beta", ListFileName::Database), BetaDatabase));
    out = Run("Admin", "!deluser nobody");
    EXPECT_TRUE(out.queued.isEmpty());
    EXPECT_TRUE(out.logged.isEmpty());
    EXPECT_EQ(File("beta", ListFileName::Database), "Admin 90\r\nBOB 20\r\n");
    EXPECT_EQ(Run("Admin", "!deluser").queued, QList<QByteArray>{E});
}

TEST_F(ListCommands, LocksAreAddedAsTypedAndLiftedOneAtATime) {
    slot->userDatabase.Assign({"Admin 90"});
    Outcome out = Run("Admin", "!lock Bob");
    EXPECT_EQ(out.queued, QList<QByteArray>{"Locked access: Bob"});
    EXPECT_EQ(out.logged, QStringList{"ff0000:(1) Admin has locked Bob access to commands."});
    // Locks are not checked for duplicates in any case. "Bob" and "bob" are both kept, each on its
    // own line.
    Run("Admin", "!lock bob");
    EXPECT_EQ(Own(ListFileName::Locked), "Bob\r\nbob\r\n");

    out = Run("Admin", "!dellock BOB");
    EXPECT_EQ(out.queued, QList<QByteArray>{"Unlocked: BOB"});
    EXPECT_EQ(out.logged, QStringList{"00ff00:(1) Admin has unlocked BOB access to commands."});
    EXPECT_TRUE(slot->lockedNames.Contains("bob")) << "a second lock needs a second dellock";
    Run("Admin", "!dellock bob");
    EXPECT_FALSE(slot->lockedNames.Contains("bob"));
    EXPECT_EQ(Own(ListFileName::Locked), "");

    // On an empty list the name is never looked at; otherwise a missing one fails.
    EXPECT_TRUE(Run("Admin", "!dellock").queued.isEmpty());
    // With one lock present, a !dellock without a name now ends in E. A !lock without a name also
    // ends in E, checked as its last reply.
    Run("Admin", "!lock x");
    EXPECT_EQ(Run("Admin", "!dellock").queued, QList<QByteArray>{E});
    EXPECT_EQ(Run("Admin", "!lock").queued.back(), E);
}

TEST_F(ListCommands, PermanentBansAreSavedHereAndInTheBoundProfiles) {
    Bind({"beta"});
    Outcome out = Run("Mod", "!permban Bob");
    // The ban line sends the name in lower case, while the saved list keeps it as typed. The ban
    // is also written to every bound profile.
    EXPECT_EQ(out.queued, (QList<QByteArray>{"Permanently banned: Bob", "/ban bob Auto Banned"}));
    EXPECT_EQ(out.logged, QStringList{"ff0000:(1) Mod has permanently banned Bob from the current channel!"});
    EXPECT_EQ(Own(ListFileName::Banned), "Bob\r\n");
    EXPECT_EQ(File("beta", ListFileName::Banned), "Bob\r\n");
    // Queuing the ban line this way leaves the moderation ban count at 0.
    EXPECT_EQ(slot->moderation.banCount, 0);

    slot->bannedNames.Assign({"bob", "Bob", "carol"});
    out = Run("Mod", "!permdel bob");
    // !permdel removes every entry that matches in any case, here "bob" and "Bob", with one reply
    // and one log line per removal. Both use the name as typed in the command.
    EXPECT_EQ(out.queued, (QList<QByteArray>{"Permanent ban removed: bob", "Permanent ban removed: bob"}));
    EXPECT_EQ(out.logged, (QStringList{"ff0000:(1) Mod removed permament ban on user bob.",
                                       "ff0000:(1) Mod removed permament ban on user bob."}));
    EXPECT_EQ(slot->bannedNames, TextList{"carol"});
    EXPECT_EQ(File("beta", ListFileName::Banned), "carol\r\n");
}

TEST_F(ListCommands, TagsAndPhrasesAreKeptAsTypedAndRemovedInAnyLetterCase) {
    Run("Mod", "!tagban [x]");
    Run("Mod", "!tagban [x]");
    // Duplicate tags are kept, and !tagdel removes only one matching entry per call, in any case.
    EXPECT_EQ(slot->tagBans, (TextList{"[x]", "[x]"}));
    EXPECT_EQ(Run("Mod", "!tagdel [X]").queued, QList<QByteArray>{"Tagban removed: [X]"});
    EXPECT_EQ(slot->tagBans, TextList{"[x]"});
    Bind({"beta"});
    // Removing a tag that is absent gets no reply, but the bound profile's file is still written
    // with the current list.
    EXPECT_TRUE(Run("Mod", "!tagdel [y]").queued.isEmpty());
    EXPECT_EQ(File("beta", ListFileName::TagBan), "[x]\r\n") << "written though nothing was removed";

    Outcome out = Run("Mod", "!phraseban buy gold now");
    EXPECT_EQ(out.queued, QList<QByteArray>{"Phrase added: buy gold now"});
    EXPECT_EQ(out.logged,
              QStringList{"00ff00:(1) Mod has added the phrase ''buy gold now'' to the phraseban list."});
    EXPECT_EQ(Own(ListFileName::Phraseban), "buy gold now\r\n");
    out = Run("Mod", "!phrasedel BUY GOLD NOW");
    EXPECT_EQ(out.queued, QList<QByteArray>{"Phrase deleted: BUY GOLD NOW"});
    EXPECT_EQ(
        out.logged,
        QStringList{"ff0000:(1) Mod has deleted a the phrase ''BUY GOLD NOW'' from the phraseban list."});
    EXPECT_TRUE(slot->phraseBans.isEmpty());

    // A single space adds the empty entry, which catches everyone until it is removed the same way.
    Run("Mod", "!tagban ");
    // Each of these is the command with one trailing space, which adds the empty entry.
    Run("Mod", "!phraseban ");
    EXPECT_TRUE(slot->tagBans.FoundIn("anyone"));
    EXPECT_TRUE(slot->phraseBans.FoundIn("anything"));
    Run("Mod", "!phrasedel ");
    EXPECT_FALSE(slot->phraseBans.FoundIn("anything"));
    // Without the space there is no argument at all, so each command ends in E.
    for (const char* line : {"!tagban", "!phraseban"})
        EXPECT_EQ(Run("Mod", line).queued, QList<QByteArray>{E}) << line;
}

// Bound profiles are saved in list order. beta is written, then "gone" has no folder, so the save
// stops and gamma is never reached. The success reply is queued before E, and the second log line,
// in red, says why the save failed.
TEST_F(ListCommands, AFailedSaveEndsInTheErrorReplyAfterWhatWasDone) {
    QString error;
    ASSERT_EQ(CreateProfile(dir.path(), "gamma", &error), "gamma");
    slot->userDatabase.Assign({"Admin 90"});
    Bind({"beta", "gone", "gamma"});
    const Outcome out = Run("Admin", "!setuser bob 10");
    EXPECT_EQ(out.queued, (QList<QByteArray>{"Access set: bob => 10", E}));
    EXPECT_EQ(out.logged.size(), 2);
    EXPECT_TRUE(out.logged.value(1).startsWith("ff0000:")) << "the operator learns why";
    EXPECT_EQ(Own(ListFileName::Database), "Admin 90\r\nbob 10\r\n");
    EXPECT_EQ(File("beta", ListFileName::Database), "Admin 90\r\nbob 10\r\n");
    EXPECT_EQ(File("gamma", ListFileName::Database), "") << "the walk stopped at the missing folder";
    // The failed save does not create a folder for the missing profile.
    EXPECT_FALSE(QDir(ProfileFolder(dir.path(), "gone")).exists());
}

// A level-90 user of this profile cannot rewrite the lists of a bound profile whose owners did not
// give them that level there: neither by binding it nor through a bound save.
TEST_F(ListCommands, BoundProfilesTakeChangesOnlyFromTheirOwnTrustedUsers) {
    QString error;
    ASSERT_EQ(CreateProfile(dir.path(), "gamma", &error), "gamma");
    ASSERT_TRUE(SaveList(ProfileFile(dir.path(), "gamma", ListFileName::Database), {"owner 100", "admin 89"}));
    // The returned values are the new slot numbers, since alpha already holds slot 1.
    ASSERT_EQ(LoadNewProfile(host, "beta"), 2);
    ASSERT_EQ(LoadNewProfile(host, "gamma"), 3);

    // gamma's database gives "admin 89", which is found for the speaker Admin and is below 90. The
    // whole bind is refused, beta included.
    Outcome out = Run("Admin", "!bind beta gamma");
    EXPECT_EQ(out.queued, QList<QByteArray>{E});
    EXPECT_EQ(
        out.logged,
        QStringList{
            "ff0000:(1) The profile \"gamma\" refused the change: Admin has less than 90 access there."});
    EXPECT_TRUE(slot->boundProfiles.isEmpty()) << "nothing bound";
    EXPECT_EQ(Own(ListFileName::Binded), "");

    EXPECT_EQ(Run("Admin", "!bind beta").queued,
              QList<QByteArray>{"The entered profiles now have their databases binded to this one."});
    EXPECT_EQ(slot->boundProfiles, TextList{"beta"});

    // Bound by hand (or while the levels were others): the save asks each profile again.
    Bind({"beta", "gamma"});
    // The own save and beta's save go through. gamma is asked again and refuses, so its file keeps
    // exactly the two seeded lines.
    out = Run("Admin", "!setuser newbie 1");
    EXPECT_EQ(out.queued, (QList<QByteArray>{"Access set: newbie => 1", E}));
    EXPECT_EQ(out.logged.value(1),
              "ff0000:(1) The profile \"gamma\" refused the change: Admin has less than 90 access there.");
    EXPECT_TRUE(File("beta", ListFileName::Database).endsWith("newbie 1\r\n"));
    EXPECT_EQ(File("gamma", ListFileName::Database), "owner 100\r\nadmin 89\r\n");
}

TEST_F(ListCommands, ABoundEntryThatIsNoProfileNameWritesNothingOutsideTheProfiles) {
    // The first bound entry contains a path part and is refused before anything is written. beta,
    // which comes after it, is left untouched too.
    Bind({"../escape", "beta"});
    EXPECT_EQ(Run("Mod", "!tagban x").queued, (QList<QByteArray>{"Tagban added: x", E}));
    EXPECT_FALSE(QFile::exists(dir.path() + "/escape/TagBan.txt"));
    EXPECT_FALSE(QFile::exists(dir.path() + "/Profiles/../escape/TagBan.txt"));
    EXPECT_EQ(File("beta", ListFileName::TagBan), "") << "the walk stopped at the refused entry";
}

} // namespace
