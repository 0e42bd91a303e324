#include "profiles/IniFile.h"
#include "profiles/ProfileName.h"
#include "profiles/ProfileStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
    EXPECT_EQ(ListProfiles(dir.path()), (QList<QByteArray>{"mybot"}));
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
    for (const char* bad : {"", "a/b", "..", "x\\y", "bad\nname"}) {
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
    EXPECT_EQ(ListProfiles(dir.path()), (QList<QByteArray>{"a", "b", "notes.old", "x"}));
}
