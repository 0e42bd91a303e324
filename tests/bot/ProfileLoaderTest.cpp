/*
 * Tests how a profile folder on disk becomes a bot slot. The fixture writes profile alpha with
 * login settings and four list files, and each test loads it through LoadNewProfile or
 * LoadProfile, then checks the slot's BNCS fields, lists, log, queue timer and the host's signals.
 * Further tests cover re-reading settings, refusing a bad Queue Wait after the other settings were
 * already copied, and rounding Queue Wait. They also cover name checks and case-insensitive
 * lookup, the profile lock file, saving setup fields, and a folder made by hand with a non-ASCII
 * name.
 */
#include "support/LogTexts.h"

#include "bot/BotHost.h"
#include "bot/BotSlot.h"
#include "bot/ProfileLoader.h"
#include "profiles/IniFile.h"
#include "profiles/ListFile.h"
#include "profiles/ProfileName.h"
#include "profiles/ChatServers.h"
#include "profiles/ProfileStore.h"

#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ProfileLoaderTest : public ::testing::Test {
protected:
    // Each test starts with alpha written to disk but not loaded; no slot exists until a test
    // loads it.
    ProfileLoaderTest() : host(dir.path()) {
        QString error;
        EXPECT_EQ(CreateProfile(dir.path(), "alpha", &error), "alpha") << error.toStdString();
        Set("Login", "Username", "HalcyonBot");
        Set("Login", "Password", "Secret1");
        // The product is stored in lowercase; the loaded slot shows it in uppercase while the file
        // keeps it as written.
        Set("Login", "Product", "w2bn");
        Set("Login", "Channel", "Op Halcyon");
        Set("Login", "Verbyte", "4f");
        // The empty line is left out of the loaded database, which holds just the two names.
        SaveList(ListPath("Database.txt"), {"alice 90", "", "bob 40"});
        SaveList(ListPath("TagBan.txt"), {"[evil]"});
        SaveList(ListPath("Phraseban.txt"), {"buy gold"});
        SaveList(ListPath("Binded.txt"), {"beta"});
    }

    // ASSERT inside a void helper ends only this helper, not the calling test.
    void Set(const char* section, const char* key, const QByteArray& value) {
        ASSERT_TRUE(WriteIniValue(section, key, value, SettingsFile(dir.path(), "alpha")));
    }
    QString ListPath(const char* file) const { return ProfileFolder(dir.path(), "alpha") + '/' + file; }

    // dir is declared before host because members are built in declaration order, and host is
    // built on dir's path.
    QTemporaryDir dir;
    BotHost host;
};

} // namespace

TEST_F(ProfileLoaderTest, NewSlotStartsItsLogLoadsListsAndCopiesSettings) {
    QSignalSpy read(&host, &BotHost::ProfileSettingsRead);
    const int slotIndex = LoadNewProfile(host, "alpha");
    ASSERT_EQ(slotIndex, 1);
    BotSlot* slot = host.Slot(1);
    // Two rows: the green loaded line, then an empty row.
    ASSERT_EQ(slot->activityLog.rowCount(), 2);
    EXPECT_EQ(slot->activityLog.RowRuns(0).first().text, QStringLiteral("(1) Loaded profile."));
    EXPECT_EQ(slot->activityLog.RowRuns(0).first().colour, LogColour::Green);
    EXPECT_TRUE(slot->activityLog.RowRuns(1).isEmpty());

    EXPECT_EQ(slot->userDatabase, (TextList{"alice 90", "bob 40"}));
    EXPECT_EQ(slot->tagBans, (TextList{"[evil]"}));
    EXPECT_EQ(slot->phraseBans, (TextList{"buy gold"}));
    EXPECT_EQ(slot->boundProfiles, (TextList{"beta"}));
    EXPECT_TRUE(slot->lockedNames.isEmpty());

    const BNCS& c = slot->bncs;
    EXPECT_EQ(c.Username, "HalcyonBot");
    EXPECT_EQ(c.Password, "Secret1");
    // No Server key was written, so the first regional server is used.
    EXPECT_EQ(c.Server, RegionalServers[0]);
    EXPECT_EQ(c.Product, "W2BN");
    EXPECT_EQ(c.Channel, "Op Halcyon");
    EXPECT_EQ(c.Verbyte, "4f");
    // The ping type, trigger, realm password and 500 ms queue wait come from defaults, since the
    // fixture sets none of them.
    EXPECT_EQ(c.PingType, "Normal");
    EXPECT_EQ(slot->moderation.trigger, "!");
    EXPECT_EQ(c.RealmPassword, BNCS::DefaultRealmPassword);
    EXPECT_EQ(slot->queueTimer.interval(), 500);
    EXPECT_EQ(read.count(), 1);
    // The file itself keeps the product as stored.
    EXPECT_EQ(ReadIniValue("Login", "Product", SettingsFile(dir.path(), "alpha")), "w2bn");
}

// Every key written out at its default acts as the key left out: only the version byte is the
// product's own instead of none.
TEST_F(ProfileLoaderTest, AProfileMadeWithEveryKeyActsAsOneMadeWithItsStartingKeys) {
    QString error;
    ASSERT_EQ(CreateProfile(dir.path(), "plain", &error), "plain") << error.toStdString();
    ASSERT_EQ(CreateProfile(dir.path(), "full", &error, NewSettings::EveryKey), "full")
        << error.toStdString();
    const int plain = LoadNewProfile(host, "plain");
    const int full = LoadNewProfile(host, "full");
    ASSERT_TRUE(plain && full);
    const BotSlot& p = *host.Slot(plain);
    const BotSlot& f = *host.Slot(full);
    EXPECT_EQ(f.bncs.Username, p.bncs.Username);
    EXPECT_EQ(f.bncs.Password, p.bncs.Password);
    EXPECT_EQ(f.bncs.Server, p.bncs.Server);
    EXPECT_EQ(f.bncs.Product, p.bncs.Product);
    EXPECT_EQ(f.bncs.Channel, p.bncs.Channel);
    EXPECT_EQ(f.bncs.RealmPassword, p.bncs.RealmPassword);
    EXPECT_EQ(f.moderation.trigger, p.moderation.trigger);
    EXPECT_EQ(f.queueTimer.interval(), p.queueTimer.interval());
    EXPECT_EQ(p.bncs.Verbyte, "");
    EXPECT_EQ(f.bncs.Verbyte, "D3");

    const ModerationSwitches fs = host.Switches(full);
    const ModerationSwitches ps = host.Switches(plain);
    EXPECT_EQ(fs.loadBan, ps.loadBan);
    EXPECT_EQ(fs.hashBan, ps.hashBan);
    EXPECT_EQ(fs.pingBan, ps.pingBan);
    EXPECT_EQ(fs.floodBan, ps.floodBan);
    EXPECT_EQ(fs.pingLimit, ps.pingLimit);
}

TEST_F(ProfileLoaderTest, ReReadRefreshesSettingsButNeitherListsNorLog) {
    LoadNewProfile(host, "alpha");
    BotSlot* slot = host.Slot(1);
    // Added only in memory; a re-read that reloaded the lists would bring the count back to 2.
    slot->userDatabase.Append("carol 10");
    Set("Login", "Channel", "Elsewhere");
    Set("Settings", "Queue Wait", "1500");
    Set("Login", "Realm Password", "other");
    EXPECT_TRUE(LoadProfile(host, 1, "alpha", false));
    EXPECT_EQ(slot->bncs.Channel, "Elsewhere");
    EXPECT_EQ(slot->bncs.RealmPassword, "other");
    EXPECT_EQ(slot->queueTimer.interval(), 1500);
    // Three entries, the file's two plus carol, so the lists were not read again.
    EXPECT_EQ(slot->userDatabase.size(), 3);
    // Still only the two rows from the first load.
    EXPECT_EQ(slot->activityLog.rowCount(), 2);
}

TEST_F(ProfileLoaderTest, BadQueueWaitFailsAfterTheSettingsWereCopied) {
    // Cases: not a number, negative, above 65535, a half above the top that rounding would push
    // past 65535, and a comma as the decimal mark.
    for (const char* wait : {"abc", "-1", "65536", "65535.5", "1,5"}) {
        Set("Settings", "Queue Wait", wait);
        // A different username per case shows that settings read before the failure were still
        // copied into the slot.
        Set("Login", "Username", QByteArray("User_") + wait);
        // Each case gets a fresh slot, so its signal counts and log lines stay separate from the
        // others.
        const int slotIndex = host.AppendSlot("alpha");
        QSignalSpy failed(&host, &BotHost::ProfileLoadFailed);
        QSignalSpy read(&host, &BotHost::ProfileSettingsRead);
        EXPECT_FALSE(LoadProfile(host, slotIndex, "alpha", true)) << wait;
        ASSERT_EQ(failed.count(), 1) << wait;
        // Which setting, what it takes, and the value: in the signal and in the slot's log.
        const QString why =
            QString("Settings/Queue Wait is empty or a number of milliseconds from 0 to 65535, "
                    "not \"%1\".")
                .arg(wait);
        EXPECT_EQ(failed[0][1].toString(), why);
        EXPECT_EQ(LogTexts(host.Slot(slotIndex)->activityLog).constLast(),
                  QString("(%1) The profile's settings could not be used: ").arg(slotIndex) + why);
        // A failed load never reports its settings as read.
        EXPECT_EQ(read.count(), 0) << wait;
        BotSlot* slot = host.Slot(slotIndex);
        EXPECT_EQ(slot->bncs.Username, QByteArray("User_") + wait);
        EXPECT_EQ(slot->moderation.trigger, "!");
        // The lists were still loaded: the two database entries from the file.
        EXPECT_EQ(slot->userDatabase.size(), 2);
        // The refused value leaves the default 500 ms in place.
        EXPECT_EQ(slot->queueTimer.interval(), 500);
    }
}

TEST_F(ProfileLoaderTest, QueueWaitIsAWholeNumberOfMillisecondsRoundedHalfToEven) {
    LoadNewProfile(host, "alpha");
    const struct {
        const char* stored;
        int interval;
    } cases[] = {{"0", 0}, {" 750 ", 750}, {"1500.5", 1500}, {"1501.5", 1502}, {"65535", 65535}};
    for (const auto& c : cases) {
        Set("Settings", "Queue Wait", c.stored);
        EXPECT_TRUE(LoadProfile(host, 1, "alpha", false)) << c.stored;
        EXPECT_EQ(host.Slot(1)->queueTimer.interval(), c.interval) << c.stored;
    }
}

TEST_F(ProfileLoaderTest, AMissingProfileAndNamesOutsideTheFolderAreRefused) {
    QString error;
    EXPECT_EQ(LoadNewProfile(host, "ghost", &error), 0);
    EXPECT_EQ(error, "There is no profile \"ghost\".");
    // Names that would leave the profiles folder, and the empty name, are refused with some
    // message.
    for (const char* bad : {"../alpha", "a/b", "", ".."}) {
        error.clear();
        EXPECT_EQ(LoadNewProfile(host, bad, &error), 0) << bad;
        EXPECT_FALSE(error.isEmpty()) << bad;
    }
    EXPECT_EQ(host.SlotCount(), 0);
    // A refused name creates no folder.
    EXPECT_FALSE(QDir(ProfileFolder(dir.path(), "ghost")).exists());
}

// The name as typed finds the profile as the listing shows it, so its settings and lists are read
// and its saves land in its folder.
TEST_F(ProfileLoaderTest, ANameInOtherLettersLoadsTheProfileItStandsForOnce) {
    // The slot keeps the name as stored, alpha, not as typed.
    ASSERT_EQ(LoadNewProfile(host, "ALPHA"), 1);
    EXPECT_EQ(host.ProfileName(1), "alpha");
    EXPECT_EQ(host.Slot(1)->bncs.Username, "HalcyonBot");
    EXPECT_EQ(host.Slot(1)->userDatabase.size(), 2);
    QString error;
    // A second load in other letters is recognised as the same, already loaded profile.
    EXPECT_EQ(LoadNewProfile(host, "Alpha", &error), 0);
    EXPECT_EQ(error, "You cannot load an already loaded profile.");
    EXPECT_EQ(host.SlotCount(), 1);
}

// One program at a time runs a profile: a lock held elsewhere refuses it and names the holder; a
// lock left by a process that is gone is taken over.
TEST_F(ProfileLoaderTest, AProfileHeldByAnotherProgramIsRefusedAndALockLeftByTheDeadTakenOver) {
    const QString lockPath = ProfileLockFile(dir.path(), "alpha");
    {
        // This lock belongs to a QLockFile of the test's own, not to the host, so the host finds
        // the profile taken.
        QLockFile other(lockPath);
        ASSERT_TRUE(other.tryLock(0));
        QString error;
        EXPECT_EQ(LoadNewProfile(host, "alpha", &error), 0);
        EXPECT_TRUE(error.startsWith("The profile \"alpha\" is in use by ")) << error.toStdString();
        // The refusal names the holder's process id, which here is this test's own.
        EXPECT_TRUE(error.contains(QStringLiteral("(process %1 on ").arg(QCoreApplication::applicationPid())))
            << error.toStdString();
        EXPECT_EQ(host.SlotCount(), 0);
    }
    // The lock of a process that has ended, as a crash leaves it.
    QProcess ended;
    // true exits at once, leaving the pid of a finished process.
    ended.start("true");
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 pid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    QFile stale(lockPath);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    // The lines follow the layout QLockFile reads: pid, application name and host name, one per
    // line.
    stale.write(QByteArray::number(pid) + "\nhalcyon-cli\n" +
                QSysInfo::machineHostName().toUtf8() + "\n");
    stale.close();
    ASSERT_EQ(LoadNewProfile(host, "alpha"), 1);
    // The slot now holds the lock it took over.
    EXPECT_TRUE(host.Slot(1)->profileLock->isLocked());
}

TEST_F(ProfileLoaderTest, SetupSaveStoresAsTypedAndReadsBack) {
    LoadNewProfile(host, "alpha");
    BotSlot* slot = host.Slot(1);
    Set("Settings", "Trigger", ".");
    // The product is given in lowercase: the file keeps sexp, while the slot and the shown setup
    // use SEXP.
    SaveProfileSetup(host, 1, "alpha", {"Other", "Pw2", "127.0.0.1:6112", "sexp", "Home", "d3"});
    const QString settings = SettingsFile(dir.path(), "alpha");
    EXPECT_EQ(ReadIniValue("Login", "Username", settings), "Other");
    EXPECT_EQ(ReadIniValue("Login", "Product", settings), "sexp");
    EXPECT_EQ(slot->bncs.Product, "SEXP");
    EXPECT_EQ(slot->bncs.Server, "127.0.0.1:6112");
    // The trigger written by hand before the save is picked up too, so the save reads the settings
    // back from the file.
    EXPECT_EQ(slot->moderation.trigger, ".");
    const SetupFields shown = CurrentSetup(host, 1);
    EXPECT_EQ(shown.Password, "Pw2");
    EXPECT_EQ(shown.Product, "SEXP");
}

TEST_F(ProfileLoaderTest, ConnectFromTheMenuReReadsTheSettingsFirst) {
    LoadNewProfile(host, "alpha");
    // Loopback port 1 is only a recorded target; the attempt is ended right after the check.
    Set("Login", "Server", "127.0.0.1:1");
    host.MenuConnect();
    EXPECT_EQ(host.Slot(1)->bncs.Server, "127.0.0.1:1");
    host.MenuDisconnect();
}

TEST_F(ProfileLoaderTest, AProfileFolderMadeByHandWithAUnicodeNameListsAndLoads) {
    const QString name = QString::fromUtf8("\xd0\xb1\xd0\xbe\xd1\x82"); // made by hand, not by the program
    ASSERT_TRUE(QDir().mkpath(ProfileFolder(dir.path(), name)));
    // The folder, marker, settings and list are all written directly, without CreateProfile.
    QFile marker(ProfileMarker(dir.path(), name));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    ASSERT_TRUE(WriteIniValue("Login", "Username", "Hand", SettingsFile(dir.path(), name)));
    ASSERT_TRUE(SaveList(ProfileFile(dir.path(), name, ListFileName::Database), {"ann 50"}));

    ASSERT_TRUE(ListProfiles(dir.path()).contains(name));
    const int slot = LoadNewProfile(host, name);
    ASSERT_EQ(slot, 1);
    EXPECT_EQ(host.ProfileName(1), name);
    EXPECT_EQ(host.Slot(1)->bncs.Username, "Hand");
    EXPECT_EQ(host.Slot(1)->userDatabase, TextList{"ann 50"});
}
