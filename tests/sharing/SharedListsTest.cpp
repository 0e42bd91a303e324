// Profiles of several programs sharing one list set in a real PostgreSQL server of the test's own.
#include "support/ProgramOnSet.h"
#include "support/Wait.h"

#include "bot/BotHost.h"
#include "bot/BotSlot.h"
#include "bot/ProfileLoader.h"
#include "commands/CommandProcessor.h"
#include "profiles/IniFile.h"
#include "profiles/ProfileName.h"
#include "profiles/ProfileStore.h"
#include "sharing/SharedLists.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace {

using Program = ProgramOnSet;

class SharedListsTest : public ::testing::Test {
protected:
    // The suite builds one server and shares it among its tests; resetting the unique_ptr in
    // TearDownTestSuite runs ScratchPostgres's destructor, which stops the server if it is still
    // running.
    static void SetUpTestSuite() { server = std::make_unique<ScratchPostgres>(); }
    static void TearDownTestSuite() { server.reset(); }
    void SetUp() override { START_SCRATCH_POSTGRES(*server); }

    // Each test its own set, named after it.
    static QString SetName() { return QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()); }
    // Counts one list's rows in this test's set and returns psql's trimmed text, so tests compare
    // with strings such as "0". The set and list names are put into the SQL text with
    // QString::arg.
    static QString Count(const QString& list) {
        return server->Query(QStringLiteral("SELECT count(*) FROM halcyon_entries WHERE list_set = '%1' AND list = '%2'")
                                 .arg(SetName(), list));
    }

    // This is static so the suite hooks and the static helpers SetName and Count can reach it.
    // Every test in the suite uses this one server.
    static std::unique_ptr<ScratchPostgres> server;
};

std::unique_ptr<ScratchPostgres> SharedListsTest::server;

// Bytes that do not compress, none of them a line end.
QByteArray Incompressible(int size) {
    QByteArray bytes;
    // The fixed seed gives the same bytes on every call and every run.
    quint32 state = 12345;
    while (bytes.size() < size) {
        // quint32 arithmetic wraps modulo 2^32, and the generator relies on that wrap.
        state = state * 1103515245 + 12345;
        // (state >> 16) % 0xE0 gives 0..223, and adding 0x20 puts each byte in 0x20..0xFF.
        // Carriage return and line feed are both below 0x20, so neither can appear. For example, a
        // value of 300 gives 76, which becomes 0x6C.
        const char c = char(0x20 + (state >> 16) % 0xE0);
        bytes.append(c);
    }
    return bytes;
}

// Program a changes three lists and b receives them. The changes are stored in b's set copy, not
// in b's own file. A delete made on b reaches a and the database. A third program started later
// reads the set's two remaining entries from the database.
TEST_F(SharedListsTest, AChangeOnOneProgramReachesTheOthersAndALaterOneLoadsTheSet) {
    Program a(server.get(), SetName()), b(server.get(), SetName());
    // The 20-second limit covers both programs connecting on start.
    ASSERT_TRUE(WaitUntil([&] { return a.Reachable() && b.Reachable(); }, 20000)) << a.Log().toStdString();

    a.Run("permban Evil");
    a.Run("tagban [X]");
    a.Run("setuser Boss 80");
    // Entries were made as "Evil" and "Boss" but are looked up as "evil" and "boss", so these
    // lookups must ignore case. FoundIn("a[X]b") checks that the tag matches inside a longer name.
    ASSERT_TRUE(WaitUntil([&] {
        return b.Slot().bannedNames.Contains("evil") && b.Slot().tagBans.FoundIn("a[X]b") &&
               b.Slot().userDatabase.LevelOf("boss") == 80;
    })) << b.Log().toStdString();
    // Changes from elsewhere are kept in the set's copy, not in the profile's own files.
    QFile cached(ProfileFile(b.path, "alpha", "Shared Lists/Banned.txt"));
    ASSERT_TRUE(cached.open(QIODevice::ReadOnly));
    // The set's copy keeps the entry as it was entered, "Evil", with a CRLF line end.
    EXPECT_EQ(cached.readAll(), "Evil\r\n");
    QFile own(ProfileFile(b.path, "alpha", "Banned.txt"));
    // This passes if the profile's own Banned.txt is absent or empty.
    EXPECT_TRUE(!own.open(QIODevice::ReadOnly) || own.readAll().isEmpty());

    b.Run("permdel evil");
    ASSERT_TRUE(WaitUntil([&] { return !a.Slot().bannedNames.Contains("Evil"); }));
    // Banned now has no rows while TagBan keeps its one, so the delete removed only the banned
    // name.
    EXPECT_EQ(Count("Banned"), "0");
    EXPECT_EQ(Count("TagBan"), "1");

    Program later(server.get(), SetName());
    // The later program gets two entries: the tag ban and the user level. The banned name was
    // deleted before it started.
    ASSERT_TRUE(WaitUntil([&] { return later.Slot().userDatabase.LevelOf("Boss") == 80; }, 20000));
    EXPECT_EQ(later.Slot().tagBans.Entries(), TextList{"[X]"});
    EXPECT_TRUE(later.Slot().bannedNames.isEmpty());
    EXPECT_TRUE(later.Log().contains(QStringLiteral("The list set \"%1\" is read: 2 entries.").arg(SetName())))
        << later.Log().toStdString();
    // No journal is left on a, because every change reached the database while it was reachable.
    EXPECT_FALSE(QFile::exists(a.Journal())) << "every change is in the database";
}

// "lists" reports the set by name and says it is reachable. "bind" is refused with a reason, and
// no profile is bound.
TEST_F(SharedListsTest, ListsSaysWhereTheListsAreAndBindIsRefused) {
    Program a(server.get(), SetName());
    ASSERT_TRUE(WaitUntil([&] { return a.Reachable(); }, 20000));
    a.Run("lists");
    a.Run("bind alpha");
    ASSERT_TRUE(WaitUntil([&] { return a.Log().contains("every profile on it has them already"); })) << a.Log().toStdString();
    EXPECT_TRUE(a.Log().contains(QStringLiteral("Lists: the set \"%1\"").arg(SetName()))) << a.Log().toStdString();
    EXPECT_TRUE(a.Log().contains("reachable."));
    EXPECT_TRUE(a.Slot().boundProfiles.isEmpty());
}

// Both programs keep changing lists during about thirty seconds with the server down. After it
// returns, both must hold the same merged result. Every change must be stored exactly once, and
// both journals must be gone.
TEST_F(SharedListsTest, ChangesMadeWhileTheDatabaseIsAwayArriveOnceAndInOneOrder) {
    Program a(server.get(), SetName()), b(server.get(), SetName());
    ASSERT_TRUE(WaitUntil([&] { return a.Reachable() && b.Reachable(); }, 20000));
    a.Run("permban before");
    ASSERT_TRUE(WaitUntil([&] { return b.Slot().bannedNames.Contains("before"); }));

    // Half a minute away, with changes on both programs at its start, middle and end.
    ASSERT_TRUE(server->Stop());
    a.Run("permban one");
    b.Run("permban two");
    // Two 15-second waits spread the changes over the start, middle and end of the outage.
    QTest::qWait(15000);
    a.Run("tagban [T]");
    QTest::qWait(15000);
    b.Run("permdel before");
    ASSERT_TRUE(WaitUntil([&] { return !a.Reachable() && !b.Reachable(); }, 20000));
    // Meanwhile each decides from what it has, and keeps its changes on disk.
    EXPECT_TRUE(a.Slot().bannedNames.Contains("one"));
    // b's change cannot reach a while the database between them is down.
    EXPECT_FALSE(a.Slot().bannedNames.Contains("two"));
    EXPECT_TRUE(QFile::exists(a.Journal()));
    EXPECT_TRUE(QFile::exists(b.Journal()));
    EXPECT_TRUE(a.Log().contains("is unreachable")) << a.Log().toStdString();

    // Resume starts the same data folder, so the rows written before the stop are still there.
    ASSERT_TRUE(server->Resume());
    const auto whole = [](const Program& p) {
        return p.Slot().bannedNames.Contains("one") && p.Slot().bannedNames.Contains("two") &&
               !p.Slot().bannedNames.Contains("before") && p.Slot().tagBans.FoundIn("[T]");
    };
    // Both programs have up to 30 seconds to send their journals, merge the other's changes and
    // delete their journals.
    ASSERT_TRUE(WaitUntil([&] { return whole(a) && whole(b) && !QFile::exists(a.Journal()) && !QFile::exists(b.Journal()); },
                          30000))
        << a.Log().toStdString() << "\n" << b.Log().toStdString();
    // Equal lists, in the same order, on both programs.
    EXPECT_EQ(a.Slot().bannedNames.Entries(), b.Slot().bannedNames.Entries());
    EXPECT_EQ(a.Slot().bannedNames.size(), 2);
    EXPECT_EQ(Count("Banned"), "2");
    // Five change rows, one each for: ban "before", ban "one", ban "two", tag "[T]" and delete
    // "before". None is doubled.
    EXPECT_EQ(server->Query(QStringLiteral("SELECT count(*) FROM halcyon_changes WHERE list_set = '%1'").arg(SetName())), "5");
    EXPECT_TRUE(a.Log().contains("is reachable again"));
}

// Program a ends while the server is stopped and leaves its journal in a shared folder. A new
// program in that folder sends the journal once the server is back.
TEST_F(SharedListsTest, ChangesKeptByAProgramThatEndedWhileTheDatabaseWasAwayAreSentByTheNext) {
    QTemporaryDir folder;
    {
        // The folder is passed in so it outlives a; a is destroyed when this block closes.
        Program a(server.get(), SetName(), folder.path());
        ASSERT_TRUE(WaitUntil([&] { return a.Reachable(); }, 20000));
        ASSERT_TRUE(server->Stop());
        a.Run("permban kept");
        ASSERT_TRUE(WaitUntil([&] { return !a.Reachable(); }, 20000));
    }
    ASSERT_TRUE(server->Resume());
    // make=false loads the profile already in the folder, with its connections.ini and journal as
    // a left them.
    Program again(server.get(), SetName(), folder.path(), false);
    EXPECT_TRUE(again.Slot().bannedNames.Contains("kept")) << "the set's copy holds it from the start";
    // One row in the database and no journal means the kept change was sent and then cleared.
    ASSERT_TRUE(WaitUntil([&] { return Count("Banned") == "1" && !QFile::exists(again.Journal()); }, 20000));
}

// The profile names the set "clan", but its connection points at a socket folder where no server
// listens. It keeps guarding with its own Banned list and journals its new changes.
TEST_F(SharedListsTest, AProfileNewOnASetThatCannotBeReachedGuardsWithItsOwnLists) {
    QTemporaryDir folder;
    QString error;
    CreateProfile(folder.path(), "alpha", &error);
    WriteIniValue("Settings", "Shared Lists", "clan", SettingsFile(folder.path(), "alpha"));
    ASSERT_TRUE(SaveList(ProfileFile(folder.path(), "alpha", ListFileName::Banned), {"old"}));
    QFile connections(QDir(folder.path()).filePath("connections.ini"));
    ASSERT_TRUE(connections.open(QIODevice::WriteOnly));
    // The Host is a path under the temporary folder, and the hand-written connection has no Port
    // or Set keys.
    connections.write("[clan]\nHost=" + QFile::encodeName(folder.path()) + "/no-server\nDatabase=d\nUser=u\n");
    connections.close();
    // With make=false, ProgramOnSet's constructor does not use the server pointer.
    Program p(server.get(), SetName(), folder.path(), false);
    // "old" comes from the profile's own file, and it is there as soon as the profile loads.
    EXPECT_TRUE(p.Slot().bannedNames.Contains("old"));
    ASSERT_TRUE(WaitUntil([&] { return p.Log().contains("is unreachable"); }, 15000)) << p.Log().toStdString();
    p.Run("permban new");
    EXPECT_TRUE(p.Slot().bannedNames.Contains("new"));
    EXPECT_TRUE(QFile::exists(p.Journal()));
}

// A change the database refuses while it answers otherwise is said once and dropped, so that the
// changes after it are not held up.
TEST_F(SharedListsTest, AChangeTheDatabaseRefusesHoldsUpNoOther) {
    // The database refuses one entry while it keeps answering. That change is logged and dropped,
    // the next change still arrives, and the program stays reachable and keeps the refused entry
    // locally.
    Program a(server.get(), SetName());
    ASSERT_TRUE(WaitUntil([&] { return a.Reachable(); }, 20000));
    // The trigger fails any insert whose entry bytes equal 'refused' and lets all other inserts
    // through. It is on the table itself, so it applies to every set on the server until it is
    // dropped.
    server->Query("CREATE OR REPLACE FUNCTION halcyon_test_refuse() RETURNS trigger AS $$ BEGIN "
                  "IF NEW.entry = 'refused'::bytea THEN RAISE EXCEPTION 'not this one'; END IF; RETURN NEW; END $$ "
                  "LANGUAGE plpgsql;"
                  "CREATE TRIGGER halcyon_test_refuse BEFORE INSERT ON halcyon_entries FOR EACH ROW "
                  "EXECUTE FUNCTION halcyon_test_refuse();");
    a.Run("permban refused");
    a.Run("permban fine");
    // A single row means "fine" was stored after "refused" was dropped, and the empty journal
    // shows nothing is left waiting.
    EXPECT_TRUE(WaitUntil([&] { return Count("Banned") == "1" && !QFile::exists(a.Journal()); })) << a.Log().toStdString();
    EXPECT_TRUE(a.Log().contains("refused a change of Banned.txt, kept here only")) << a.Log().toStdString();
    EXPECT_TRUE(a.Reachable());
    EXPECT_TRUE(a.Slot().bannedNames.Contains("refused"));
    server->Query("DROP TRIGGER halcyon_test_refuse ON halcyon_entries");
}

// A journal that cannot be parsed is renamed with ".broken" on load and the log says so.
TEST_F(SharedListsTest, AJournalThatCannotBeReadIsKeptAsideAndSaidSo) {
    QTemporaryDir folder;
    { Program made(server.get(), SetName(), folder.path()); }
    const QString journal = ProfileFile(folder.path(), "alpha", SharedLists::JournalFileName);
    QFile file(journal);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // JSON cut off midway, so it cannot be parsed.
    file.write("[{\"key\": half a line");
    file.close();
    Program again(server.get(), SetName(), folder.path(), false);
    EXPECT_TRUE(again.Log().contains("SharedLists.journal cannot be read; it is kept as SharedLists.journal.broken"))
        << again.Log().toStdString();
    QFile aside(journal + ".broken");
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    // The kept-aside file holds exactly the bytes that were written.
    EXPECT_EQ(aside.readAll(), "[{\"key\": half a line");
}

TEST_F(SharedListsTest, EntriesReachTheDatabaseAndTheOtherProgramByteForByte) {
    Program a(server.get(), SetName()), b(server.get(), SetName());
    ASSERT_TRUE(WaitUntil([&] { return a.Reachable() && b.Reachable(); }, 20000));
    // Quotes, backslashes, control bytes, SQL text, a 4099-byte run, incompressible bytes and
    // invalid UTF-8. Each must come back from b unchanged.
    const TextList hostile = {"it's",
                              "back\\slash \\x00 \\\\",
                              "\"quoted\" $1 ?",
                              QByteArray("ctl\x01\x1b[31m\x7f", 10),
                              "'); DROP TABLE halcyon_entries; --",
                              QByteArray(4096, 'x') + "end",
                              Incompressible(4096),
                              "\xff\xfe not UTF-8 \xc3"};
    for (const QByteArray& phrase : hostile)
        a.Slot().phraseBans.Append(phrase);
    ASSERT_TRUE(a.host.SaveList(a.slot, ListFileName::Phraseban, a.Slot().phraseBans.Entries()));
    ASSERT_TRUE(WaitUntil([&] { return b.Slot().phraseBans.size() == hostile.size(); })) << b.Log().toStdString();
    EXPECT_EQ(b.Slot().phraseBans.Entries(), hostile);
    EXPECT_EQ(Count("Phraseban"), QString::number(hostile.size()));
    // After two programs have used the set, halcyon_schema still holds one row.
    EXPECT_EQ(server->Query("SELECT count(*) FROM halcyon_schema"), "1");
}

} // namespace

namespace {

// The exit code and the two outputs of one command-line run.
struct CliRun {
    int status;
    QString out, err;
};

// Runs the program at HALCYON_CLI_PATH and waits up to 60 seconds. Both outputs are decoded as
// UTF-8.
CliRun Cli(const QStringList& arguments) {
    QProcess process;
    process.start(HALCYON_CLI_PATH, arguments);
    process.waitForFinished(60000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

// Import copies a profile's list files into the set. Importing again needs --replace, and a
// program running on the set picks up the replaced lists. Export writes the set's lists into
// another profile's files.
TEST_F(SharedListsTest, ListFilesMoveIntoTheSetAndBackOutWithTheProgram) {
    QTemporaryDir dir;
    QString error;
    for (const char* profile : {"alpha", "beta"}) {
        CreateProfile(dir.path(), profile, &error);
        WriteIniValue("Settings", "Shared Lists", "clan", SettingsFile(dir.path(), profile));
    }
    // Both profiles name "clan", so this one connection file puts them on the same set.
    server->WriteConnections(dir.path(), "clan", SetName());
    ASSERT_TRUE(SaveList(ProfileFile(dir.path(), "alpha", ListFileName::Banned), {"one", "two's", "three"}));
    ASSERT_TRUE(SaveList(ProfileFile(dir.path(), "alpha", ListFileName::Database), {"boss 100"}));

    CliRun run = Cli({"--folder", dir.path(), "--import-lists", "alpha"});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    // Four entries: three banned names and one user line.
    EXPECT_TRUE(run.out.contains("4 entries are in the set")) << run.out.toStdString();
    // A set that holds entries is not overwritten by mistake.
    run = Cli({"--folder", dir.path(), "--import-lists", "alpha"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("--replace")) << run.err.toStdString();
    // The own file is cut to two names. The running program must still see the set's three names
    // until the replacing import runs.
    ASSERT_TRUE(SaveList(ProfileFile(dir.path(), "alpha", ListFileName::Banned), {"one", "two's"}));
    Program running(server.get(), SetName());
    ASSERT_TRUE(WaitUntil([&] { return running.Slot().bannedNames.size() == 3; }, 20000));
    run = Cli({"--folder", dir.path(), "--import-lists", "alpha", "--replace"});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    // After --replace, Banned holds exactly the two names from the trimmed file.
    EXPECT_EQ(Count("Banned"), "2");
    // A program running on the set reads it again.
    EXPECT_TRUE(WaitUntil([&] { return running.Slot().bannedNames.size() == 2; })) << running.Log().toStdString();

    // beta never had lists of its own, so what it holds afterwards comes only from the set.
    run = Cli({"--folder", dir.path(), "--export-lists", "beta"});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    TextList banned, users;
    LoadList(banned, ProfileFile(dir.path(), "beta", ListFileName::Banned));
    LoadList(users, ProfileFile(dir.path(), "beta", ListFileName::Database));
    EXPECT_EQ(banned, (TextList{"one", "two's"}));
    EXPECT_EQ(users, TextList{"boss 100"});

    // Wrong uses end with the command line's status.
    EXPECT_EQ(Cli({"--folder", dir.path(), "--replace", "alpha"}).status, 2);
    EXPECT_EQ(Cli({"--folder", dir.path(), "--export-lists", "nobody"}).status, 1);
}

} // namespace
