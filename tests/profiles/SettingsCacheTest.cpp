/*
 * Tests that SettingsCache::Read notices every change to an ini file on its next read, and that it
 * returns what ReadIniValue returns for the same section, key and file. Each test gets a fresh
 * temporary folder and cache. Overwrite truncates and rewrites the same path, so the cache cannot
 * rely on a new file or a new size to spot a change.
 */
#include "profiles/IniFile.h"
#include "profiles/SettingsCache.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

namespace {

class SettingsCacheTest : public testing::Test {
protected:
    QString Path() const { return dir.filePath("Settings.ini"); }
    // Rewritten in place: the same file, perhaps the same size, within the same second.
    void Overwrite(const QByteArray& data) const {
        QFile f(Path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
    }

    QTemporaryDir dir;
    SettingsCache cache;
};

TEST_F(SettingsCacheTest, SeesEveryChangeOfTheFileAtTheNextRead) {
    // The file does not exist yet, so Read returns an empty string rather than failing.
    EXPECT_EQ(cache.Read("Settings", "Load Ban", Path()), "");
    Overwrite("[Settings]\r\nLoad Ban=True\r\n");
    EXPECT_EQ(cache.Read("Settings", "Load Ban", Path()), "True");
    // "Fals" has as many bytes as "True", so a cache that compared only file sizes would still
    // return "True" here.
    Overwrite("[Settings]\r\nLoad Ban=Fals\r\n"); // same size, same file
    EXPECT_EQ(cache.Read("Settings", "Load Ban", Path()), "Fals");
    ASSERT_TRUE(WriteIniValue("Settings", "Load Ban", "True", Path())); // a new file in its place
    // A lowercase section and key still find "Settings" and "Load Ban", so Read must match without
    // regard to letter case.
    EXPECT_EQ(cache.Read("settings", "load ban", Path()), "True");
    ASSERT_TRUE(QFile::remove(Path()));
    // After removal the cached "True" must not survive; a missing file reads as empty.
    EXPECT_EQ(cache.Read("Settings", "Load Ban", Path()), "");
}

// What the cache reads is what the plain reader reads, on any file.
TEST_F(SettingsCacheTest, ReadsAsThePlainReaderDoes) {
    // The fixed seed makes every run build the same 200 files, so a failure can be repeated.
    std::mt19937 random(5);
    const char* pieces[] = {"[Settings]", "[settings ]", "[Login]", "Load Ban=True", "load ban = False",
                            "Ping Limit=300", "Trigger=!", "x=1", "=y", "[", "]", "  ", "; note", "Trigger"};
    const char* ends[] = {"\r\n", "\n", "\r"};
    for (int round = 0; round < 200; ++round) {
        // Rounds 0, 7, 14 and so on start with a UTF-8 byte order mark.
        QByteArray data = round % 7 == 0 ? "\xEF\xBB\xBF" : "";
        // Each file has 0 to 9 pieces, each with a randomly chosen line end. Zero pieces gives an
        // empty file, or one holding only the byte order mark.
        for (int n = int(random() % 10); n > 0; --n)
            data += QByteArray(pieces[random() % std::size(pieces)]) + ends[random() % 3];
        Overwrite(data);
        // The missing section "none" and the empty key test lookups that must find nothing, just
        // as the plain reader does.
        for (const char* section : {"Settings", "Login", "none"})
            for (const char* key : {"Load Ban", "Ping Limit", "Trigger", "x", ""})
                ASSERT_EQ(cache.Read(section, key, Path()), ReadIniValue(section, key, Path()))
                    << data.toStdString() << " [" << section << "] " << key;
    }
}

} // namespace
