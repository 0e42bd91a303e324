#include "profiles/IniFile.h"
#include "profiles/ListFile.h"
#include "support/Wait.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <random>

namespace {

// A program killed while saving leaves each file as a whole version, old or new, never a mix
// or a piece: saves write a new file whole, then put it in the old one's place.
TEST(CrashSafety, AFileOnDiskIsAlwaysAWholeVersion) {
    QTemporaryDir dir;
    const QString list = dir.filePath("Safelist.txt");
    const QString settings = dir.filePath("Settings.ini");
    std::mt19937 random(7);
    for (int round = 0; round < 25; ++round) {
        QProcess saver;
        saver.start(QStringLiteral(SAVE_LOOP_PATH), {dir.path()});
        // However slowly it starts on a busy machine, it is killed while it saves.
        ASSERT_TRUE(WaitUntil([&] { return saver.canReadLine(); }, 30000));
        QTest::qWait(int(random() % 60));
        saver.kill();
        ASSERT_TRUE(saver.waitForFinished());
        ASSERT_EQ(saver.exitStatus(), QProcess::CrashExit) << "the saver stopped by itself";

        ASSERT_TRUE(QFile::exists(list)) << "round " << round;
        TextList entries;
        LoadList(entries, list);
        ASSERT_EQ(entries.size(), 500) << "round " << round;
        const QByteArray version = entries.first().split(' ').value(1);
        for (int line = 0; line < 500; ++line)
            ASSERT_EQ(entries[line], "version " + version + " line " + QByteArray::number(line)) << "round " << round;

        if (!QFile::exists(settings))
            continue; // between two versions of a new file: none is a whole version too
        const QByteArray filler = ReadIniValue("Settings", "Filler", settings);
        ASSERT_TRUE(filler.startsWith(QByteArray(100, 'f'))) << "round " << round;
        bool whole = false;
        filler.mid(100).toLongLong(&whole);
        EXPECT_TRUE(whole) << filler.toStdString();
        // The second value may be from the version before, as the last write may not be done.
        const QByteArray stored = ReadIniValue("Settings", "Version", settings);
        if (!stored.isEmpty()) {
            stored.toLongLong(&whole);
            EXPECT_TRUE(whole) << stored.toStdString();
        }
    }
}

} // namespace
