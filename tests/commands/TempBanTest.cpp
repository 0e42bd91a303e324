/*
 * Tests temporary bans from end to end through the command fixture: reading duration text, the
 * !tempban, !tempbans and !unban commands, the profile's temp-ban list file, banning again on a
 * rejoin, and lifting a ban by timer or when the bot arrives in its channel. The TempBans fixture
 * reads and writes that file directly. Tests can therefore seed lines with ISO end times and check
 * what is written back. Each test drives the bot with Run and Join, then checks the queued
 * outgoing lines, the activity log and the slot's tempBans list.
 */
#include "CommandFixture.h"

#include "bot/ProfileLoader.h"
#include "support/LogTexts.h"

#include <QDateTime>
#include <QLockFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>

namespace {

// Reply queued for a malformed !tempban; the rejection loop compares each bad line's reply against
// it.
const QByteArray E = CommandProcessor::ErrorReply;

class TempBans : public CommandTest {
protected:
    // Current text of the temp-ban list, read through the fixture's Own helper, so a check sees
    // what was saved after a command.
    QByteArray File() const { return Own(ListFileName::TempBans); }
    // Replaces the "alpha" profile's temp-ban file with the given text, so a test can seed ended,
    // held and broken lines before LoadLists reads them; a failed open ends only this helper,
    // through ASSERT_TRUE.
    void WriteFile(const QByteArray& text) {
        QFile file(ProfileFile(dir.path(), "alpha", ListFileName::TempBans));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // For a UTC time Qt::ISODate ends in "Z", the form the seeded lines use; the "nozone" line
    // without it is one of the five that are skipped.
    static QByteArray Iso(const QDateTime& when) { return when.toString(Qt::ISODate).toLatin1(); }
};

// Units s, m, h and d run together with no separator and in either case, so "1d12h" is 86400 +
// 43200 = 129600. Zero, a bare number, an unknown unit, a minus sign, an empty string and anything
// above 365 days give no value. The twenty-digit day count must be refused rather than wrap.
// DurationText goes the other way: 7505 is 7200 + 300 + 5, yet it shows as "2h 5m", without the 5
// s.
TEST(Durations, AreReadAsUnitsRunTogether) {
    const std::pair<const char*, std::optional<qint64>> cases[] = {
        {"90s", 90},        {"30m", 1800},   {"2h", 7200}, {"7d", 604800}, {"1d12h", 129600}, {"1H30M", 5400},
        {"365d", 31536000}, {"366d", {}},    {"0s", {}},   {"10", {}},     {"h", {}},         {"2x", {}},
        {"", {}},           {"-5m", {}},     {"99999999999999999999d", {}},
    };
    // The case text is streamed on failure, so a failing line names its input.
    for (const auto& [text, seconds] : cases)
        EXPECT_EQ(ParseDuration(text), seconds) << text;
    EXPECT_EQ(DurationText(129600), "1d 12h");
    EXPECT_EQ(DurationText(7505), "2h 5m");
    EXPECT_EQ(DurationText(45), "45s");
}

// Made, held against a rejoin, and lifted on time through the queue.
TEST_F(TempBans, ABanIsMadeHeldAtARejoinAndLiftedWhenItEnds) {
    // The ban line carries the reason and the time left. The chat confirmation follows it, and the
    // log line counts the ban for slot (1).
    Outcome out = Run("Op", "!tempban Bob 2s spamming");
    EXPECT_EQ(out.queued, (QList<QByteArray>{"/ban bob spamming (2s left)", "Temporarily banned: Bob for 2s"}));
    EXPECT_EQ(out.logged, QStringList{"ff0000:(1) Op has banned Bob for 2s."});
    // The saved line starts with the name as typed and ends with the banning user and the reason,
    // ended by CRLF; the end time between them depends on the clock, so it is not compared.
    EXPECT_TRUE(File().startsWith("Bob ")) << File().constData();
    EXPECT_TRUE(File().endsWith(" Op spamming\r\n")) << File().constData();
    EXPECT_EQ(slot->moderation.banCount, 1);

    // A rejoin in another case still matches, and the new ban uses the name exactly as it appeared
    // in the join.
    Join("BOB");
    Barrier();
    EXPECT_TRUE(Queued().last().startsWith("/ban BOB spamming (")) << Queued().last().constData();
    EXPECT_TRUE(Queued().last().endsWith(" left)"));

    // The 2 s ban ends within the 5000 ms wait. The unban uses the name as first stored, is logged
    // as queued, and empties the file.
    ASSERT_TRUE(WaitUntil([&] { return Queued().contains("/unban Bob"); }, 5000));
    EXPECT_TRUE(LogTexts(slot->activityLog).contains("(1) Temporary ban of Bob ended: unbanning (queued)."));
    EXPECT_EQ(File(), "");
    // A join after the lift queues nothing, so the ban left both the in-memory list and the file.
    const qsizetype queued = Queued().size();
    Join("bob");
    Barrier();
    EXPECT_EQ(Queued().size(), queued) << "let in once the ban is over";
}

TEST_F(TempBans, AreRefusedAboveTheSpeakerAndListedAndLiftedByUnban) {
    // A target with the same or more access gets a refusal message, not the error reply.
    EXPECT_EQ(Run("Op", "!tempban Owner 1h").queued,
              QList<QByteArray>{"You cannot kick or ban a user with the same or more access than you!"});
    // No duration, a word that is no duration, more than 365 days, and no arguments at all each
    // give the error reply.
    for (const char* line : {"!tempban bob", "!tempban bob soon", "!tempban bob 400d", "!tempban"})
        EXPECT_EQ(Run("Op", line).queued, QList<QByteArray>{E}) << line;
    // A user below the command's level gets no reply at all.
    EXPECT_EQ(Run("Kicker", "!tempban bob 1h").queued, QList<QByteArray>{}) << "below the command's level";
    EXPECT_EQ(Run("Op", "!tempbans").queued, QList<QByteArray>{"There are no temporary bans."});

    for (const char* line : {"!tempban ann 3h", "!tempban bob 1h", "!tempban cid 2d", "!tempban dan 10m"})
        Run("Op", line);
    // Bans are listed soonest ending first, after the count. Each regex alternative accepts the
    // full length or one a few seconds under it, because the listing is taken a moment after the
    // bans. Only three names follow the count of 4, so the 2d ban is left out.
    const QByteArray listed = Run("Op", "!tempbans").queued.value(0);
    static const QRegularExpression soonestFirst(
        "^Temporary bans: 4; next to end: dan \\((9m 5\\ds|10m)\\), bob \\((59m 5\\ds|1h)\\), ann \\((2h 59m|3h)\\)$");
    EXPECT_TRUE(soonestFirst.match(QString::fromLatin1(listed)).hasMatch()) << listed.constData();
    // !unban matches the stored name in any case and queues it as stored. It also drops the line
    // from the file and the entry from the list, leaving 3.
    EXPECT_EQ(Run("Op", "!unban DAN").queued, QList<QByteArray>{"/unban dan"});
    EXPECT_FALSE(File().contains("dan "));
    EXPECT_EQ(slot->tempBans.size(), 3);
}

// A ban outlives the program: ends that passed while it was closed are lifted when the bot
// arrives in its channel; the others still hold.
TEST_F(TempBans, OutliveTheProgramAndBrokenLinesAreSkipped) {
    // Seeds one ban that ended a minute ago and one that ends in an hour. Five lines follow that
    // must be skipped: no fields, a time with no zone, an end 400 days away, a control byte in the
    // name, and an end in the year 9999.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    WriteFile("gone " + Iso(now.addSecs(-60)) + " Op over\r\n"
              "held " + Iso(now.addSecs(3600)) + " Op still on\r\n"
              "broken\r\n"
              "nozone 2030-01-01T00:00:00 Op x\r\n"
              "far " + Iso(now.addDays(400)) + " Op x\r\n"
              "bad\x01name " + Iso(now.addSecs(60)) + " Op x\r\n"
              "late 9999-12-31T23:59:59Z Op x\r\n");
    // The bot is taken out of its channel, so the ended ban is not lifted on load. The list is
    // emptied first, so after LoadLists it holds only the file's lines.
    host.MenuDisconnect();
    slot->tempBans.Assign({}, now);
    LoadLists(host, 1);
    // Only "gone" and "held" load; the five others are reported in one log line, with no line
    // written for each.
    EXPECT_EQ(slot->tempBans.size(), 2);
    EXPECT_TRUE(LogTexts(slot->activityLog)
                    .contains("(1) TempBans.txt: 5 lines were skipped, each broken, naming no user name or ending "
                              "more than a year from now."));
    // Arriving in the channel lifts the ended ban and rewrites the file with "held" alone.
    host.MenuConnect();
    ASSERT_TRUE(WaitUntil([&] { return Queued().contains("/unban gone"); }));
    EXPECT_FALSE(Queued().contains("/unban held"));
    EXPECT_EQ(slot->tempBans.size(), 1);
    EXPECT_TRUE(File().startsWith("held ")) << "what was skipped is not written back";
    Join("held");
    Barrier();
    // "held" was seeded an hour ahead, so its time left now reads just under the hour.
    EXPECT_TRUE(Queued().last().startsWith("/ban held still on (59m ")) << Queued().last().constData();
}

TEST_F(TempBans, AreKeptWhenTheProfileIsLoadedAgainByAnotherProgram) {
    // The ban is made with the name in lower case and looked up below as "BOB", so the lookup is
    // not case sensitive.
    Run("Op", "!tempban bob 1h");
    BotHost other(dir.path());
    QString error;
    // Resetting the first host's profile lock lets a second BotHost load the same profile
    // directory.
    host.Slot(1)->profileLock.reset(); // as if this program had ended
    ASSERT_EQ(LoadNewProfile(other, "alpha", &error), 1) << error.toStdString();
    ASSERT_NE(other.Slot(1)->tempBans.Find("BOB"), nullptr);
    // The loaded ban is held, yet its timer has not started, as the second host is in no channel.
    EXPECT_FALSE(other.Slot(1)->tempBanTimer.isActive()) << "its timer waits for the bot to get home";
}

// Away from its channel a bot can lift nothing, so an ended ban must not keep a timer firing
// until it gets there: not while the server refuses the connection, nor while a lost one waits
// to be tried again. Arriving home lifts what ended meanwhile.
TEST_F(TempBans, AnEndedBanWakesNoTimerWhileTheBotIsAwayAndIsLiftedOnArrival) {
    // The seeded ban has ended before the bot ever connects, so only arrival can lift it.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    host.MenuDisconnect();
    WriteFile("gone " + Iso(now.addSecs(-60)) + " Op over\r\n");
    SetSetting("Reconnect", "True");
    // Reconnect waits of 800 ms let two refused tries pass quickly.
    slot->reconnect.SetWaits(800, 800);
    // A port nobody listens on: every try is refused at once.
    QTcpServer closed;
    // Listening and then closing gives a local port that is free, so a connection to it is refused
    // at once.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QByteArray refusing = "127.0.0.1:" + QByteArray::number(closed.serverPort());
    closed.close();
    ASSERT_TRUE(WriteIniValue("Login", "Server", refusing, host.SettingsPath(1)));
    LoadLists(host, 1);
    slot->userDatabase.Assign({"Op 70"}); // the file has none
    // Counts every timeout of the temp-ban timer from here on.
    QSignalSpy wakeUps(&slot->tempBanTimer, &QTimer::timeout);
    host.MenuConnect();
    // After two refused tries, one wake-up at most is allowed, though nothing could be lifted.
    ASSERT_TRUE(WaitUntil([&] { return slot->reconnect.Tries() >= 2; }));
    EXPECT_LE(wakeUps.size(), 1) << "woken while nothing could be lifted";
    EXPECT_EQ(slot->tempBans.size(), 1);

    // Pointing the login at the test server lets the next try arrive; arrival then lifts "gone"
    // and empties the file.
    ASSERT_TRUE(WriteIniValue("Login", "Server", server.Address(), host.SettingsPath(1)));
    ASSERT_TRUE(WaitUntil([&] { return Queued().contains("/unban gone"); }, 8000));
    EXPECT_EQ(slot->tempBans.size(), 0);
    EXPECT_EQ(File(), "");

    // Home again, a ban ends while the bot waits to try a lost connection again.
    slot->reconnect.SetWaits(1500, 1500);
    // The reconnect wait of 1500 ms is longer than this 1 s ban, so the ban ends while the bot
    // waits to connect again.
    Run("Op", "!tempban bob 1s");
    ASSERT_TRUE(slot->tempBanTimer.isActive());
    // Dropping the client starts the reconnect timer and stops the temp-ban timer.
    server.CloseClient();
    ASSERT_TRUE(WaitUntil([&] { return slot->reconnectTimer.isActive(); }));
    EXPECT_FALSE(slot->tempBanTimer.isActive());
    // Only wake-ups after the drop are counted.
    wakeUps.clear();
    ASSERT_TRUE(WaitUntil([&] { return Queued().contains("/unban bob"); }, 8000));
    EXPECT_EQ(wakeUps.size(), 0) << "lifted by the arrival, not by a timer that ran meanwhile";
}

} // namespace
