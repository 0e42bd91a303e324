#include "profiles/IniFile.h"
#include "profiles/ProfileName.h"
#include "profiles/ChatServers.h"
#include "profiles/ProfileStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

void Touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

} // namespace

TEST(ProfileStore, CreatedProfileHoldsExactlyItsStartingFiles) {
    QTemporaryDir dir;
    QString error;
    EXPECT_EQ(CreateProfile(dir.path(), "MyBot", &error), "mybot");
    QDir folder(ProfileFolder(dir.path(), "mybot"));
    QStringList files = folder.entryList(QDir::Files);
    files.sort();
    EXPECT_EQ(files, (QStringList{"Banned.txt", "Binded.txt", "Database.txt", "Safelist.txt", "Settings.ini",
                                  "TagBan.txt"}));
    EXPECT_TRUE(QFile::exists(ProfilesFolder(dir.path()) + "/mybot.txt"));
    const QString settings = SettingsFile(dir.path(), "mybot");
    EXPECT_EQ(ReadIniValue("Login", "Product", settings), "SEXP");
    EXPECT_EQ(ReadIniValue("Login", "Server", settings), RegionalServers[0]);
    EXPECT_EQ(ReadIniValue("Settings", "Trigger", settings), "!");
    EXPECT_EQ(ListProfiles(dir.path()), (QStringList{"mybot"}));
}

// Even where new files would be open to everyone (no umask at all), the folder that holds the
// password and the settings file are their owner's from the moment they exist, and the rest of
// the program creates files as the system says.
TEST(ProfileStore, AProfileThatHoldsAPasswordIsItsOwnersFromItsCreation) {
    QTemporaryDir dir;
    const mode_t previous = ::umask(0);
    QString error;
    const QString created = CreateProfile(dir.path(), "secret", &error);
    const mode_t during = ::umask(0);
    QFile later(dir.filePath("later.txt"));
    const bool opened = later.open(QIODevice::WriteOnly);
    ::umask(previous);
    ASSERT_EQ(created, "secret") << error.toStdString();
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                        QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFile::permissions(ProfileFolder(dir.path(), "secret")) & others, QFile::Permissions());
    EXPECT_EQ(QFile::permissions(SettingsFile(dir.path(), "secret")) & others, QFile::Permissions());
    EXPECT_EQ(during, 0u) << "the umask is given back";
    ASSERT_TRUE(opened);
    EXPECT_EQ(later.permissions() & others,
              QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther);
}

TEST(ProfileStore, ExistingProfileIsNeverReplaced) {
    QTemporaryDir dir;
    QString error;
    ASSERT_FALSE(CreateProfile(dir.path(), "keep", &error).isEmpty());
    QFile db(ProfileFolder(dir.path(), "keep") + "/Database.txt");
    ASSERT_TRUE(db.open(QIODevice::WriteOnly));
    db.write("alice 90\r\n");
    db.close();
    EXPECT_TRUE(CreateProfile(dir.path(), "KEEP", &error).isEmpty());
    EXPECT_TRUE(error.contains(QLatin1String("already exists")));
    ASSERT_TRUE(db.open(QIODevice::ReadOnly));
    EXPECT_EQ(db.readAll(), "alice 90\r\n");
}

TEST(ProfileStore, NamesThatAreNoFolderAreRefusedAndCreateNothing) {
    QTemporaryDir dir;
    for (const char* bad : {"", "a/b", "..", "x\\y", "bad\nname", "old.txt"}) {
        QString error;
        EXPECT_TRUE(CreateProfile(dir.path(), bad, &error).isEmpty()) << bad;
        EXPECT_FALSE(error.isEmpty()) << bad;
    }
    EXPECT_TRUE(ListProfiles(dir.path()).isEmpty());
    EXPECT_EQ(QDir(ProfilesFolder(dir.path())).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 0);
}

TEST(ProfileStore, ListingTakesMarkerFilesLowerCasedWithoutTxtInNameOrder) {
    QTemporaryDir dir;
    EXPECT_TRUE(ListProfiles(dir.path()).isEmpty());
    EXPECT_TRUE(QDir(ProfilesFolder(dir.path())).exists()) << "created when missing";
    for (const char* name : {"b.txt", "A.TXT", "x.txt.txt", "notes.txt.old", "readme.md"})
        Touch(ProfilesFolder(dir.path()) + '/' + name);
    QDir().mkpath(ProfilesFolder(dir.path()) + "/folder.txt");
    EXPECT_EQ(ListProfiles(dir.path()), (QStringList{"a", "b", "notes.old", "x"}));
}

// A profile is found by the name it lists under, in any case, whether its marker file is spelt as
// the program writes it or otherwise; what does not list is not found.
TEST(ProfileStore, FindsWhatTheListingHoldsAndNothingElse) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(ProfilesFolder(dir.path())));
    for (const char* name : {"b.txt", "A.TXT", "x.txt.txt", "readme.md"})
        Touch(ProfilesFolder(dir.path()) + '/' + name);
    QDir().mkpath(ProfilesFolder(dir.path()) + "/folder.txt");
    Touch(dir.path() + "/outside.txt"); // a marker's name, but not in the Profiles folder
    const struct {
        const char* typed;
        const char* found;
    } cases[] = {{"b", "b"}, {"B", "b"}, {"a", "a"}, {"x", "x"}, {"folder", ""},
                 {"readme", ""}, {"../outside", ""}, {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(FindProfile(dir.path(), c.typed), QString(c.found)) << c.typed;
}

TEST(ProfileStore, EveryCreatedNameListsBackAsItself) {
    QTemporaryDir dir;
    const QString typed[] = {"Plain", QString::fromUtf8("B\xc3\xb6tchen"), QString::fromUtf8("\xd0\x91\xd0\xbe\xd1\x82"),
                             QString::fromUcs4(U"\u673a\u5668 \U0001F916"), "a.b-c_[d]"};
    QStringList created;
    for (const QString& name : typed) {
        QString error;
        const QString stored = CreateProfile(dir.path(), name, &error);
        ASSERT_EQ(stored, name.toLower()) << error.toStdString();
        created << stored;
        // On disk the folder carries the name as the platform spells file names, not a lossy 8-bit form.
        EXPECT_TRUE(QDir(ProfilesFolder(dir.path())).exists(stored)) << stored.toStdString();
    }
    created.sort(Qt::CaseInsensitive);
    EXPECT_EQ(ListProfiles(dir.path()), created);
}

TEST(ProfileStore, ACreationThatFailsPartWayLeavesNothingBehind) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(ProfilesFolder(dir.path())));
    // The marker cannot be written: its name is a link into a folder that does not exist.
    const QString marker = ProfileMarker(dir.path(), "bot");
    ASSERT_TRUE(QFile::link(dir.path() + "/no/such/folder/bot.txt", marker));
    QString error;
    EXPECT_EQ(CreateProfile(dir.path(), "bot", &error), QString());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(ProfileFolder(dir.path(), "bot")));
    EXPECT_TRUE(ListProfiles(dir.path()).isEmpty());

    // Nothing half-made stands in the way once the cause is gone.
    ASSERT_TRUE(QFile::remove(marker));
    EXPECT_EQ(CreateProfile(dir.path(), "bot", &error), "bot") << error.toStdString();
    EXPECT_EQ(ListProfiles(dir.path()), QStringList{"bot"});
}

TEST(ProfileStore, ProfilesStayNextToTheProgramOnlyWhereAProfilesFolderStandsThere) {
    const struct {
        const char* what;
        bool folder; // a Profiles folder next to the executable
        bool file;   // a file named Profiles there instead
        bool portable;
    } cases[] = {
        {"a Profiles folder", true, false, true},
        {"nothing", false, false, false},
        {"a file named Profiles", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir program;
        if (c.folder) {
            ASSERT_TRUE(QDir(program.path()).mkdir("Profiles"));
        }
        if (c.file) {
            QFile file(program.filePath("Profiles"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        EXPECT_EQ(DataFolder(program.path(), "/home/someone/.local/share/Halcyon"),
                  c.portable ? program.path() : "/home/someone/.local/share/Halcyon");
    }
}
