#include "support/ChannelBot.h"

#include "bot/moderation/OutputQueue.h"

#include <QElapsedTimer>
#include <QSignalSpy>

namespace {

TEST(OutputQueue, PaceSlowsWithTheBacklog) {
    const std::pair<qsizetype, int> steps[] = {{1, 500},   {2, 600},   {4, 600},   {5, 1500},  {7, 1500},
                                               {8, 3500},  {10, 3500}, {11, 4500}, {14, 4500}, {15, 7500},
                                               {500, 7500}};
    for (const auto& [lines, interval] : steps)
        EXPECT_EQ(OutputQueue::Pace(lines), interval) << lines;
}

TEST_F(ChannelBot, ALineQueuedOnAnIdleQueueGoesOutAfterHalfASecondAndTheQueueFallsIdle) {
    HoldQueue(false);
    QElapsedTimer clock;
    clock.start();
    host.QueueLine(1, "hello");
    EXPECT_TRUE(slot->queueTimer.isActive());
    EXPECT_EQ(slot->queueTimer.interval(), 500);
    ASSERT_TRUE(WaitUntil([&] { return bnet.chat.contains("hello"); }, 3000));
    EXPECT_GE(clock.elapsed(), 450);
    EXPECT_TRUE(slot->outputQueue.isEmpty());
    ASSERT_TRUE(WaitUntil([&] { return !slot->queueTimer.isActive(); }, 3000));
}

TEST_F(ChannelBot, ABurstIsSentInOrderAtThePaceOfItsLength) {
    HoldQueue(false);
    for (int i = 0; i < 20; ++i)
        host.QueueLine(1, "line " + QByteArray::number(i));
    ASSERT_TRUE(WaitUntil([&] { return bnet.chat.contains("line 0"); }, 3000));
    // From the first tick on, the pace is the one the last line set, however short the queue gets.
    EXPECT_EQ(slot->queueTimer.interval(), 7500);
    EXPECT_EQ(slot->outputQueue.size(), 19);
    EXPECT_EQ(Queued().value(0), "line 1");
}

TEST_F(ChannelBot, QueuedLinesSurviveADisconnectionAndGoFirstOnceTheQueueRunsAgain) {
    host.QueueLine(1, "old 1");
    host.QueueLine(1, "old 2");
    host.MenuDisconnect();
    EXPECT_FALSE(slot->queueTimer.isActive());
    EXPECT_EQ(Queued(), (QList<QByteArray>{"old 1", "old 2"}));
    host.MenuConnect();
    ASSERT_TRUE(WaitUntil([&] { return !bnet.channel.isEmpty() && slot->bncs.IsOnline; }));
    Barrier();
    EXPECT_FALSE(slot->queueTimer.isActive()) << "nothing restarts it but a new line";
    HoldQueue(false);
    host.QueueLine(1, "new");
    ASSERT_TRUE(WaitUntil([&] { return bnet.chat.size() >= 3; }, 5000));
    EXPECT_EQ(bnet.chat, (QList<QByteArray>{"old 1", "old 2", "new"}));
}

struct PruneCase {
    const char* notice;
    QList<QByteArray> left; // of the lines queued below, in slot 1 and in slot 2
};

void PrintTo(const PruneCase& c, std::ostream* os) { *os << c.notice; }

class BanNotice : public ChannelBot, public testing::WithParamInterface<PruneCase> {};

TEST_P(BanNotice, DropsTheBannedUsersQueuedBansInEverySlot) {
    QString error;
    ASSERT_EQ(CreateProfile(dir.path(), "beta", &error), "beta");
    ASSERT_EQ(LoadNewProfile(host, "beta"), 2);
    host.Slot(2)->queueTimer.blockSignals(true);
    const QList<QByteArray> lines = {"/ban Bob Auto Banned", "/kick Bob", "/ban Bob Massload Ban",
                                     "/ban Bobby Tagban",    "/ban bob Hash Ban", "Permanently banned: Bob",
                                     "x /ban Bob y"};
    for (int n : {1, 2})
        for (const QByteArray& line : lines)
            host.QueueLine(n, line);
    Info(GetParam().notice);
    Barrier();
    EXPECT_EQ(Queued(), GetParam().left);
    EXPECT_EQ(host.Slot(2)->outputQueue.Lines(), GetParam().left);
}

const QList<QByteArray> AllLeft = {"/ban Bob Auto Banned", "/kick Bob", "/ban Bob Massload Ban", "/ban Bobby Tagban",
                                   "/ban bob Hash Ban",    "Permanently banned: Bob", "x /ban Bob y"};
// Names are compared as the service compares them, without regard to letter case.
const QList<QByteArray> BobsGone = {"/kick Bob", "Permanently banned: Bob"};

INSTANTIATE_TEST_SUITE_P(
    Wordings, BanNotice,
    testing::Values(PruneCase{"Bob was banned by Ann.", BobsGone},
                    PruneCase{"Bob has been banned by Ann.", BobsGone},
                    PruneCase{"Bob has been banned by Ann (spam).", BobsGone},
                    PruneCase{"BOB has been banned by Ann.", BobsGone},
                    PruneCase{"bob has been banned by Ann.", BobsGone},
                    PruneCase{"Bob has been kicked by Ann.", AllLeft},
                    PruneCase{"Ann says Bob has been banned by Ann.", AllLeft},
                    PruneCase{"Bob is no longer banned from this channel.", AllLeft}));

// Lines sent before any notice, and lines added between notices, are found or forgotten alike.
TEST(OutputQueue, BanNoticesFindTheirLinesBetweenSendsAndLaterLines) {
    QTimer timer;
    BNCS client; // not connected: what it is given to send goes nowhere
    OutputQueue queue(timer, client);
    auto sendOne = [&] {
        const qsizetype before = queue.size();
        timer.start(0);
        ASSERT_TRUE(WaitUntil([&] { return queue.size() < before; }));
    };
    for (const char* line : {"/ban a 1", "/ban b 1", "/ban a 2"})
        queue.QueueLine(line);
    sendOne();
    queue.PruneBans("a");
    EXPECT_EQ(queue.Lines(), QList<QByteArray>{"/ban b 1"});
    queue.QueueLine("/ban a 3");
    queue.QueueLine("/ban c 1");
    sendOne();
    queue.PruneBans("a");
    EXPECT_EQ(queue.Lines(), QList<QByteArray>{"/ban c 1"});
    queue.PruneBans("c");
    EXPECT_TRUE(queue.isEmpty());
    queue.QueueLine("/ban c 2");
    EXPECT_EQ(queue.Lines(), QList<QByteArray>{"/ban c 2"});
}

// A rule's ban for a user whose ban still waits is not queued again, whatever the letter case; once
// the waiting line is sent, pruned or cleared, the next one is.
TEST(OutputQueue, ARuleQueuesABanOnlyForAUserWhoseBanIsNotWaitingAlready) {
    QTimer timer;
    BNCS client; // not connected: what it is given to send goes nowhere
    OutputQueue queue(timer, client);
    QSignalSpy skipped(&queue, &OutputQueue::BansSkipped);
    EXPECT_TRUE(queue.QueueBan("Bob", " Flood Ban"));
    EXPECT_TRUE(queue.QueueBan("ann", " Massload Ban"));
    EXPECT_FALSE(queue.QueueBan("BOB", " Flood Ban"));
    EXPECT_FALSE(queue.QueueBan("bob", " Massload Ban")) << "any rule's ban waits for the user";
    queue.QueueLine("/ban bob by a command");
    EXPECT_TRUE(queue.QueueBan("bobby", " Flood Ban"));
    EXPECT_EQ(queue.Lines(), (QList<QByteArray>{"/ban Bob Flood Ban", "/ban ann Massload Ban",
                                                "/ban bob by a command", "/ban bobby Flood Ban"}));

    timer.start(0); // sends "/ban Bob Flood Ban"
    ASSERT_TRUE(WaitUntil([&] { return queue.size() == 3; }));
    EXPECT_TRUE(queue.QueueBan("bob", " Flood Ban"));
    queue.PruneBans("ann");
    EXPECT_TRUE(queue.QueueBan("Ann", " Flood Ban"));
    EXPECT_EQ(queue.WaitingBans(), 3);
    queue.Clear();
    EXPECT_EQ(queue.WaitingBans(), 0);
    EXPECT_TRUE(queue.QueueBan("bob", " Flood Ban"));

    ASSERT_TRUE(WaitUntil([&] { return skipped.size() == 1; }));
    EXPECT_EQ(skipped[0][0].toInt(), 2) << "told once for both";
}

// The names waiting stay right when pruned lines are compacted away, and a flood of one name
// however long holds one line.
TEST(OutputQueue, WaitingBansSurviveCompactionAndStayBounded) {
    QTimer timer;
    BNCS client;
    OutputQueue queue(timer, client);
    const QByteArray padding(100, 'p');
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < OutputQueue::MaxLines / 2; ++i)
            queue.QueueBan("raider" + QByteArray::number(i), " " + padding);
    EXPECT_EQ(queue.size(), OutputQueue::MaxLines / 2);
    queue.QueueBan("kept", " Flood Ban");
    // Pruned lines that never reach the front: enough of them make the queue move what it keeps.
    for (int i = 0; i < OutputQueue::MaxLines / 2; ++i)
        queue.PruneBans("raider" + QByteArray::number(i));
    for (int i = 0; i < OutputQueue::MaxLines / 2 + 10; ++i)
        queue.QueueBan("again" + QByteArray::number(i), " x");
    for (int i = 0; i < OutputQueue::MaxLines / 2 + 10; ++i)
        queue.PruneBans("again" + QByteArray::number(i));
    EXPECT_EQ(queue.Lines(), QList<QByteArray>{"/ban kept Flood Ban"});
    EXPECT_EQ(queue.WaitingBans(), 1);
    EXPECT_FALSE(queue.QueueBan("KEPT", " Flood Ban"));
    EXPECT_TRUE(queue.QueueBan("raider1", " x"));
}

TEST_F(ChannelBot, AFullQueueDropsFurtherLinesAndSaysSoOnce) {
    for (qsizetype i = 0; i < OutputQueue::MaxLines + 5; ++i)
        host.QueueLine(1, "/ban u" + QByteArray::number(i) + " Massload Ban");
    EXPECT_EQ(slot->outputQueue.size(), OutputQueue::MaxLines);
    const QString full = QStringLiteral("(1) The output queue is full at %1 lines; further lines are dropped.")
                             .arg(OutputQueue::MaxLines);
    int said = 0;
    for (int row = 0; row < slot->activityLog.rowCount(); ++row)
        said += slot->activityLog.data(slot->activityLog.index(row)).toString().endsWith(full);
    EXPECT_EQ(said, 1);
    // The index of bans still finds lines anywhere in a long queue.
    Info("u99999 has been banned by Ann.");
    Barrier();
    EXPECT_EQ(slot->outputQueue.size(), OutputQueue::MaxLines - 1);
}

// A server's join with the squelched flag and a name of "/ban " said thousands of times: the line
// that bans it is indexed by the few names after its first "/ban "s, not by every rest of the line.
TEST_F(ChannelBot, ALineOfManyBansIsIndexedByAFewShortNames) {
    QByteArray name;
    for (int i = 0; name.size() < 40000; ++i)
        name += "/ban ";
    name += "x";
    QByteArray distinct; // "/ban a0 /ban a1 ...": every name another
    for (int i = 0; distinct.size() < 40000; ++i)
        distinct += "/ban a" + QByteArray::number(i) + ' ';
    Join(name, 0, 0x20);
    Join(distinct, 0, 0x20);
    Info("nobody has been banned by Ann.");
    Barrier();
    ASSERT_EQ(Queued().size(), 2);
    EXPECT_LE(slot->outputQueue.IndexedBans(), 2 * OutputQueue::MaxIndexedBansPerLine);
    RecordProperty("IndexedBans", int(slot->outputQueue.IndexedBans()));

    // Either line is still found by a name it bans, and its text is given back at once.
    Info("a2 has been banned by Ann.");
    Barrier();
    EXPECT_EQ(Queued(), QList<QByteArray>{"/ban " + name + " IP Banned"});
    EXPECT_EQ(slot->outputQueue.bytes(), Queued().value(0).size());
    Info("/BAN has been banned by Ann.");
    Barrier();
    EXPECT_TRUE(Queued().isEmpty());
    EXPECT_EQ(slot->outputQueue.IndexedBans(), 0);
    EXPECT_EQ(slot->outputQueue.bytes(), 0);
}

// A notice's name longer than what the index keeps is still matched whole.
TEST(OutputQueue, ALongBannedNameIsMatchedBeyondTheIndexedPart) {
    QTimer timer;
    BNCS client;
    OutputQueue queue(timer, client);
    const QByteArray stem(OutputQueue::MaxIndexedName, 's');
    queue.QueueLine("/ban " + stem + "one Tagban");
    queue.QueueLine("/ban " + stem + "two Tagban");
    queue.PruneBans(stem.toUpper() + "TWO");
    EXPECT_EQ(queue.Lines(), QList<QByteArray>{"/ban " + stem + "one Tagban"});
    queue.PruneBans(stem);
    EXPECT_TRUE(queue.isEmpty());
}

// A flood's lines take about their text's room, and give it back as they leave the front.
TEST(OutputQueue, TheRoomOfAFloodsLinesIsGivenBackAsTheyGo) {
    QTimer timer;
    BNCS client;
    OutputQueue queue(timer, client);
    const int lines = 20000;
    auto name = [](int i) { return "u" + QByteArray::number(lines + i); }; // no name begins another
    for (int i = 0; i < lines; ++i)
        queue.QueueLine({"/ban ", name(i), " Massload Ban"});
    EXPECT_GE(queue.StoredBytes(), queue.bytes());
    EXPECT_LE(queue.StoredBytes(), queue.bytes() + 64 * 1024);
    for (int i = 0; i < lines / 2; ++i)
        queue.PruneBans(name(i));
    // The first block still holds some lines, and the last has room for more.
    EXPECT_LE(queue.StoredBytes(), queue.bytes() + 2 * 64 * 1024);
    for (int i = lines / 2; i < lines; ++i)
        queue.PruneBans(name(i));
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_EQ(queue.StoredBytes(), 0);
}

// Lines behind the front are queued and banned by others, over and over, before the front moves:
// the pruned lines take no more room than the queue may hold, and the lines still queued keep
// their order and are still found by a notice.
TEST(OutputQueue, PrunedLinesBehindAHeldFrontTakeNoMoreRoomThanTheQueue) {
    QTimer timer;
    BNCS client;
    OutputQueue queue(timer, client);
    queue.QueueLine("held");
    const QByteArray padding(64 * 1024, 'x');
    QList<QByteArray> kept{"held"};
    for (int round = 0; round < 4; ++round) {
        const QByteArray raider = "r" + QByteArray::number(round);
        for (int i = 0; i < 240; ++i) // 15 MiB
            queue.QueueLine({"/ban ", raider, " ", padding});
        kept.append("/ban keep" + QByteArray::number(round));
        queue.QueueLine(kept.back());
        queue.PruneBans(raider);
        EXPECT_EQ(queue.Lines(), kept);
        EXPECT_LE(queue.StoredBytes(), 2 * OutputQueue::MaxBytes + 2 * padding.size()) << round;
    }
    queue.PruneBans("keep1");
    kept.removeAt(2);
    EXPECT_EQ(queue.Lines(), kept);
}

TEST_F(ChannelBot, AQueueFullOfBytesDropsFurtherLinesAndSaysSoOnce) {
    const QByteArray line(1024 * 1024, 'x');
    for (int i = 0; i < 20; ++i)
        host.QueueLine(1, line);
    EXPECT_EQ(slot->outputQueue.size(), 16);
    EXPECT_EQ(slot->outputQueue.bytes(), 16 * line.size());
    int said = 0;
    for (int row = 0; row < slot->activityLog.rowCount(); ++row)
        said += slot->activityLog.data(slot->activityLog.index(row)).toString().endsWith(
            "(1) The output queue is full at 16 MiB; further lines are dropped.");
    EXPECT_EQ(said, 1);
    host.QueueLine(1, "short");
    EXPECT_EQ(slot->outputQueue.size(), 16) << "full is full";
}

} // namespace
