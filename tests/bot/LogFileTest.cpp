#include "support/ChannelBot.h"

#include "bot/log/LocalClock.h"
#include "bot/log/LogFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <time.h>

namespace {

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the window's log shows goes to the profile's folder as well, a file a day.
TEST_F(ChannelBot, TheLogIsKeptOnDiskAsShownWithoutColours) {
    host.WriteLog(1, {{LogColour::Cyan, "(1) You: "}, {LogColour::White, QString::fromUtf8("h\xc3\xa9llo")}});
    const QString path = LogFile::PathFor(ProfileFolder(dir.path(), "alpha"), QDate::currentDate());
    ASSERT_TRUE(WaitUntil([&] { return Contents(path).contains("(1) You: h\xc3\xa9llo\n"); }));
    const QByteArray lastRow = slot->activityLog.data(slot->activityLog.index(slot->activityLog.rowCount() - 1)).toString().toUtf8();
    EXPECT_TRUE(Contents(path).endsWith(lastRow + '\n')) << "the same time stamp and text as on screen";
    EXPECT_TRUE(Contents(path).contains(") (1) Connecting...\n")) << "lines from before the first write too";
}

// The clock finds the zone's offset once a second and counts on from there: it must agree with the
// zone however it is read, across a second, a midnight and a change of the offset, and when the
// system's clock goes back.
TEST(LocalClock, AgreesWithTheZoneAcrossMidnightAndAChangeOfOffset) {
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    tzset();
    const qint64 offsetChange = QDateTime(QDate(2026, 3, 29), QTime(1, 0), Qt::UTC).toMSecsSinceEpoch();
    const qint64 midnight = QDateTime(QDate(2026, 12, 31), QTime(23, 0), Qt::UTC).toMSecsSinceEpoch();
    const qint64 moments[] = {midnight - 1500, midnight - 1, midnight, midnight + 999, midnight + 1000,
                              offsetChange - 1, offsetChange, offsetChange + 1, offsetChange - 2000,
                              midnight - 1, midnight - 1};
    LocalClock clock;
    for (const qint64 utcMs : moments) {
        const QDateTime expected = QDateTime::fromMSecsSinceEpoch(utcMs, Qt::LocalTime);
        const LocalClock::Reading read = clock.At(utcMs);
        EXPECT_EQ(read.date, expected.date()) << utcMs;
        EXPECT_EQ(read.time, expected.time()) << utcMs;
    }
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();
}

TEST(LogFile, AFloodOfLinesIsAFewWritesAndEachDayHasItsFile) {
    QTemporaryDir dir;
    const QDate day(2026, 12, 31);
    {
        LogFile log;
        log.SetFolder(dir.path());
        for (int i = 0; i < 10000; ++i)
            log.Add("(23:59:59) line " + QString::number(i), day);
        log.Add("(00:00:01) a new year", day.addDays(1));
        EXPECT_LE(log.Writes(), 12);
    } // the last lines are written when the log goes
    const QList<QByteArray> lines = Contents(LogFile::PathFor(dir.path(), day)).split('\n');
    ASSERT_EQ(lines.size(), 10001); // and the empty piece after the last line end
    EXPECT_EQ(lines[9999], "(23:59:59) line 9999");
    EXPECT_EQ(Contents(LogFile::PathFor(dir.path(), day.addDays(1))), "(00:00:01) a new year\n");
}

TEST(LogFile, AProfileFolderThatIsGoneIsNotMadeAgain) {
    QTemporaryDir dir;
    LogFile log;
    log.SetFolder(dir.filePath("removed"));
    log.Add("(12:00:00) a line");
    log.Flush();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("removed")));
}

// A batch that cannot be written says so once, in red, until a batch is written again.
TEST_F(ChannelBot, ALogFileThatCannotBeWrittenSaysSoOnceUntilItCanAgain) {
    const QString logs = ProfileFolder(dir.path(), "alpha") + "/Logs";
    slot->logFile.Flush();
    ASSERT_TRUE(QDir(logs).removeRecursively());
    QFile blocker(logs); // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto failures = [&] {
        int said = 0;
        for (int row = 0; row < slot->activityLog.rowCount(); ++row) {
            const QString text = slot->activityLog.data(slot->activityLog.index(row)).toString();
            said += text.contains("(1) The log file could not be written (") &&
                    text.endsWith("); lines are lost until it can be.");
        }
        return said;
    };
    for (int i = 0; i < 3; ++i) {
        host.WriteLog(1, {{LogColour::White, "a line"}});
        slot->logFile.Flush();
    }
    EXPECT_EQ(failures(), 1);
    ASSERT_TRUE(QFile::remove(logs));
    host.WriteLog(1, {{LogColour::White, "written again"}});
    slot->logFile.Flush();
    EXPECT_TRUE(Contents(LogFile::PathFor(ProfileFolder(dir.path(), "alpha"), QDate::currentDate())).contains("written again"));
    ASSERT_TRUE(QDir(logs).removeRecursively());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    host.WriteLog(1, {{LogColour::White, "lost again"}});
    slot->logFile.Flush();
    EXPECT_EQ(failures(), 2) << "said again after a write that worked";
}

} // namespace
