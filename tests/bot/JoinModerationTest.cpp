#include "support/CaseName.h"
#include "support/ChannelBot.h"
#include "support/LogTexts.h"

#include "bot/SettingsLook.h"

#include <QElapsedTimer>
#include <QFile>

namespace {

struct JoinCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> settings;
    TextList banned;
    TextList tags;
    QByteArray user;
    qint32 ping = 0;
    qint32 flags = 0;
    const char* ban; // the queued line, or nullptr when the user is let in
};

void PrintTo(const JoinCase& c, std::ostream* os) { *os << c.name; }

class JoinRule : public ChannelBot, public testing::WithParamInterface<JoinCase> {};

TEST_P(JoinRule, BansOrLetsIn) {
    const JoinCase& c = GetParam();
    for (const auto& [key, value] : c.settings)
        SetSetting(key, value);
    slot->bannedNames.Assign(c.banned);
    slot->tagBans.Assign(c.tags);
    const int rows = slot->roster.rowCount();
    Join(c.user, c.ping, c.flags);
    Barrier();
    if (c.ban) {
        EXPECT_EQ(Queued(), QList<QByteArray>{c.ban});
        EXPECT_EQ(slot->roster.rowCount(), rows);
        EXPECT_NE(slot->moderation.lastJoined, c.user);
    } else {
        EXPECT_TRUE(Queued().isEmpty()) << Queued().value(0).toStdString();
        EXPECT_EQ(slot->roster.Names().value(rows), c.user);
        EXPECT_EQ(slot->moderation.lastJoined, c.user);
    }
}

const std::pair<const char*, const char*> PingOn{"Ping Ban", "True"};
const std::pair<const char*, const char*> Limit300{"Ping Limit", "300"};

INSTANTIATE_TEST_SUITE_P(
    Cases, JoinRule,
    testing::Values(
        JoinCase{"nobody", {}, {}, {}, "ann", 20, 0, nullptr},
        JoinCase{"permanent ban in another case", {}, {"x", "BOB"}, {}, "Bob", 0, 0, "/ban Bob Auto Banned"},
        JoinCase{"hash ban", {{"Hash Ban", "True"}}, {}, {}, "a#b", 0, 0, "/ban a#b Hash Ban"},
        JoinCase{"hash ban switched on in other letters", {{"Hash Ban", "true"}}, {}, {}, "a#b", 0, 0, nullptr},
        JoinCase{"hash ban off", {}, {}, {}, "a#b", 0, 0, nullptr},
        JoinCase{"squelched", {}, {}, {}, "sq", 0, 0x20, "/ban sq IP Banned"},
        JoinCase{"squelched, first join after logon", {}, {}, {}, "sq", 0, 0x30, "/ban sq IP Banned"},
        JoinCase{"squelched operator", {}, {}, {}, "sq", 0, 0x22, "/ban sq IP Banned"},
        JoinCase{"no UDP only", {}, {}, {}, "udp", 0, 0x10, nullptr},
        JoinCase{"ping at the limit", {PingOn, Limit300}, {}, {}, "slow", 300, 0, "/ban slow Ping Ban"},
        JoinCase{"ping over the limit", {PingOn, Limit300}, {}, {}, "slow", 1000, 0, "/ban slow Ping Ban"},
        JoinCase{"ping under the limit", {PingOn, Limit300}, {}, {}, "fast", 299, 0, nullptr},
        JoinCase{"ping of -1", {PingOn, Limit300}, {}, {}, "odd", -1, 0, nullptr},
        JoinCase{"ping ban written on", {{"Ping Ban", "on"}, Limit300}, {}, {}, "slow", 1000, 0, nullptr},
        JoinCase{"ping limit missing", {PingOn}, {}, {}, "slow", 1000, 0, nullptr},
        JoinCase{"ping limit no number", {PingOn, {"Ping Limit", "fast"}}, {}, {}, "slow", 1000, 0, nullptr},
        JoinCase{"tag", {}, {}, {"zz", "[x]"}, "a[x]b", 0, 0, "/ban a[x]b Tagban"},
        JoinCase{"tag in other letters", {}, {}, {"[x]"}, "A[X]B", 0, 0, nullptr},
        JoinCase{"asterisk tag", {}, {}, {"*"}, "plain", 0, 0, nullptr},
        JoinCase{"asterisk tag on an asterisk", {}, {}, {"*"}, "st*r", 0, 0, "/ban st*r Tagban"},
        JoinCase{"empty tag", {}, {}, {""}, "anyone", 0, 0, "/ban anyone Tagban"},
        JoinCase{"first rule decides", {{"Hash Ban", "True"}, PingOn, Limit300}, {"a#b"}, {"a"}, "a#b", 999,
                 0x20, "/ban a#b Auto Banned"}),
    [](const testing::TestParamInfo<JoinCase>& info) { return CaseName(info.param.name); });

// The safelist's users pass every join rule and are not counted in a mass join.
TEST_F(ChannelBot, TheSafelistShieldsFromEveryJoinRule) {
    for (const auto& [key, value] : {std::pair{"Hash Ban", "True"}, {"Ping Ban", "True"}, {"Ping Limit", "300"},
                                     {"Load Ban", "True"}})
        SetSetting(key, value);
    slot->safelist.Assign({"FRIEND#1"});
    slot->bannedNames.Assign({"friend#1"});
    slot->tagBans.Assign({"#"});
    Join("friend#1", 999, 0x20);
    Join("x1");
    Join("x2");
    Join("x3");
    Barrier();
    EXPECT_EQ(slot->moderation.lastJoined, "x3");
    EXPECT_TRUE(slot->roster.Names().contains("friend#1"));
    ASSERT_TRUE(WaitUntil([&] { return !slot->massJoinTimer.isActive(); }, 3000));
    EXPECT_EQ(Queued(), (QList<QByteArray>{"/ban x1 Massload Ban", "/ban x2 Massload Ban", "/ban x3 Massload Ban"}));
}

TEST_F(ChannelBot, ThreeJoinsInTheWindowAreAllBannedInJoinOrder) {
    SetSetting("Load Ban", "True");
    slot->bannedNames.Assign({"two"});
    for (const char* name : {"one", "two", "three"})
        Join(name);
    Barrier();
    EXPECT_EQ(Queued(), QList<QByteArray>{"/ban two Auto Banned"}) << "rules decide at once";
    EXPECT_TRUE(slot->massJoinTimer.isActive());
    ASSERT_TRUE(WaitUntil([&] { return !slot->massJoinTimer.isActive(); }, 3000));
    EXPECT_EQ(Queued(),
              (QList<QByteArray>{"/ban two Auto Banned", "/ban one Massload Ban", "/ban three Massload Ban"}))
        << "a user whose ban waits already is not queued again";
    EXPECT_EQ(slot->moderation.massJoinCount, 0);
    EXPECT_TRUE(slot->moderation.massJoinNames.isEmpty());
}

TEST_F(ChannelBot, TwoJoinsInTheWindowBanNobodyAndSwitchingOffStillDecidesWhatWasCounted) {
    SetSetting("Load Ban", "True");
    Join("one");
    Join("two");
    Barrier();
    ASSERT_TRUE(WaitUntil([&] { return !slot->massJoinTimer.isActive(); }, 3000));
    EXPECT_TRUE(Queued().isEmpty());
    EXPECT_EQ(slot->moderation.massJoinCount, 0);

    // Three counted, then the switch goes off: later joins are not counted, the tick still bans.
    for (const char* name : {"a", "b", "c"})
        Join(name);
    Barrier();
    SetSetting("Load Ban", "False");
    Join("d");
    Barrier();
    EXPECT_EQ(slot->moderation.massJoinCount, 3);
    ASSERT_TRUE(WaitUntil([&] { return !slot->massJoinTimer.isActive(); }, 3000));
    EXPECT_EQ(Queued(), (QList<QByteArray>{"/ban a Massload Ban", "/ban b Massload Ban", "/ban c Massload Ban"}));
}

// Settings are read from the file as it stands when the server's bytes arrive: an edit by another
// program counts from the first read after a look's interval, and a switch set from chat counts for
// the very next join, even one that arrived in the same read.
TEST_F(ChannelBot, SettingsCountFromTheNextReadAndOwnWritesAtOnce) {
    SetSetting("Hash Ban", "True");
    Join("a#1");
    Barrier();
    EXPECT_EQ(Queued(), QList<QByteArray>{"/ban a#1 Hash Ban"});

    // Rewritten in place by another program: the same file, the same size.
    QFile file(host.SettingsPath(1));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray data = file.readAll();
    ASSERT_TRUE(data.contains("Hash Ban=True"));
    data.replace("Hash Ban=True", "Hash Ban=Fals");
    ASSERT_TRUE(file.seek(0));
    ASSERT_EQ(file.write(data), data.size());
    file.close();
    QElapsedTimer edited;
    edited.start();
    ASSERT_TRUE(WaitUntil([&] { return edited.elapsed() > SettingsLook::LookMs; }, 5000));
    Join("b#2");
    Barrier();
    EXPECT_EQ(Queued().size(), 1);
    EXPECT_EQ(slot->moderation.lastJoined, "b#2");

    slot->userDatabase.Assign({"owner 100"});
    auto event = [](qint32 id, const QByteArray& name, const QByteArray& text) {
        return PacketBuilder::ChatFrame(0x0F, FakeBattleNet::ChatEvent(id, 0, 0, name, text));
    };
    const QByteArray join = "RATS 0 0 0 0 0 0 0 0 RATS";
    server.SendRaw(event(0x02, "c#3", join) + event(0x05, "owner", "!hashban on") + event(0x02, "d#4", join));
    Barrier();
    EXPECT_FALSE(Queued().contains("/ban c#3 Hash Ban"));
    EXPECT_TRUE(Queued().contains("/ban d#4 Hash Ban")) << Queued().join('|').toStdString();
}

// Names as long as a server's message: the window collects at most its cap of them, says so once,
// and bans what it collected.
TEST_F(ChannelBot, TheMassJoinWindowCollectsNamesUpToItsCap) {
    SetSetting("Load Ban", "True");
    const QByteArray longName(60000 - 5, 'n');
    const int fit = int(OutputQueue::MaxBytes / (longName.size() + 5 + 2));
    QByteArray flood;
    for (int i = 0; i < fit + 20; ++i)
        flood += PacketBuilder::ChatFrame(
            0x0F, FakeBattleNet::ChatEvent(0x02, 0, 0, longName + QByteArray::number(10000 + i), "RATS"));
    // The window closes only once the whole flood is in, however long it takes to arrive.
    slot->massJoinTimer.blockSignals(true);
    server.SendRaw(flood);
    Barrier();
    slot->massJoinTimer.blockSignals(false);
    EXPECT_EQ(slot->moderation.massJoinCount, fit);
    EXPECT_LE(slot->moderation.massJoinNames.size(), OutputQueue::MaxBytes);
    int said = 0;
    for (int row = 0; row < slot->activityLog.rowCount(); ++row)
        said += slot->activityLog.data(slot->activityLog.index(row)).toString().endsWith(
            "(1) The mass-join list is full at 16 MiB; further joiners are not counted.");
    EXPECT_EQ(said, 1);
    ASSERT_TRUE(WaitUntil([&] { return !slot->massJoinTimer.isActive(); }, 5000));
    EXPECT_EQ(Queued().size(), fit);
}

TEST_F(ChannelBot, AFloodOfJoinsLosesNoneOfThem) {
    SetSetting("Load Ban", "True");
    constexpr int Joins = 10000;
    QByteArray flood;
    for (int i = 0; i < Joins; ++i)
        flood += PacketBuilder::ChatFrame(
            0x0F, FakeBattleNet::ChatEvent(0x02, 0, 0, "j" + QByteArray::number(i), "RATS 0 0 0 0 0 0 0 0 RATS"));
    slot->massJoinTimer.blockSignals(true);
    server.SendRaw(flood);
    Barrier();
    slot->massJoinTimer.blockSignals(false);
    EXPECT_EQ(slot->moderation.massJoinCount, Joins);
    ASSERT_TRUE(WaitUntil([&] { return !slot->massJoinTimer.isActive(); }, 5000));
    const QList<QByteArray> queued = Queued();
    ASSERT_EQ(queued.size(), Joins);
    for (int i = 0; i < Joins; i += 997)
        EXPECT_EQ(queued[i], "/ban j" + QByteArray::number(i) + " Massload Ban");
}

} // namespace

// Six joins over more than a second: the window bans the first ones, and the joins that follow
// within a second of each other are banned as they come, until a second passes without one.
TEST_F(ChannelBot, AMassJoinThatSpansWindowsIsBannedWhole) {
    SetSetting("Load Ban", "True");
    const QList<QByteArray> raid = {"r1", "r2", "r3", "r4", "r5", "r6"};
    for (const QByteArray& name : raid.mid(0, 3))
        Join(name);
    Barrier();
    // The fourth late in the window, the last two as soon as it has closed: well within a second
    // of each other.
    ASSERT_TRUE(WaitUntil([&] { return slot->massJoinTimer.remainingTime() < 300; }, 3000));
    Join(raid[3]);
    ASSERT_TRUE(WaitUntil([&] { return slot->moderation.raidGoesOn; }, 3000));
    Join(raid[4]);
    Join(raid[5]);
    Barrier();
    ASSERT_TRUE(WaitUntil([&] { return !slot->massJoinTimer.isActive(); }, 3000));
    QList<QByteArray> banned;
    for (const QByteArray& line : Queued())
        banned << line.split(' ').value(1);
    for (const QByteArray& name : raid)
        EXPECT_TRUE(banned.contains(name)) << name.constData();
    EXPECT_FALSE(slot->roster.Names().contains("r6"));

    // A second without joins ends it: the next joiner is let in.
    slot->moderation.lastJoinAt -= 1000;
    Join("latecomer");
    Barrier();
    EXPECT_EQ(slot->moderation.lastJoined, "latecomer");
}

TEST_F(ChannelBot, ATrickleOfSingleJoinsIsNeverBanned) {
    SetSetting("Load Ban", "True");
    for (const char* name : {"t1", "t2", "t3"}) {
        Join(name);
        Barrier();
        ASSERT_TRUE(WaitUntil([&] { return !slot->massJoinTimer.isActive(); }, 3000));
    }
    EXPECT_TRUE(Queued().isEmpty());
    EXPECT_EQ(slot->roster.Names().mid(slot->roster.rowCount() - 3), (QList<QByteArray>{"t1", "t2", "t3"}));
}

// A user who passes every rule is greeted, at most once in five seconds, never during a mass join,
// and never with a line that a name turns into a command.
TEST_F(ChannelBot, UsersWhoPassAreGreetedAtAPace) {
    SetSetting("Greet", "Welcome to %channel%, %user%!");
    Join("ann");
    Join("bob");
    slot->bannedNames.Assign({"cid"});
    Barrier();
    EXPECT_EQ(Queued(), QList<QByteArray>{"Welcome to Op Halcyon, ann!"}) << "bob came too soon";

    slot->moderation.lastGreetingAt -= 5000; // as if five seconds had passed
    Join("cid");
    Join("dan");
    Barrier();
    EXPECT_EQ(Queued().mid(1), (QList<QByteArray>{"/ban cid Auto Banned", "Welcome to Op Halcyon, dan!"}));

    slot->moderation.lastGreetingAt -= 5000;
    SetSetting("Greet", "%user% is here");
    Join("/ban ann");
    Barrier();
    EXPECT_EQ(Queued().size(), 3) << "a name must not make the greeting a server command";

    slot->moderation.lastGreetingAt -= 5000;
    SetSetting("Load Ban", "True");
    Join("solo");
    Barrier();
    EXPECT_EQ(Queued().size(), 3) << "greeted only once its counting window closes without a mass join";
    ASSERT_TRUE(WaitUntil([&] { return !slot->massJoinTimer.isActive(); }, 3000));
    EXPECT_EQ(Queued().value(3), "solo is here");
}

// The first of a raid passes every rule when it joins, but must not be welcomed: its greeting
// waits for the counting window, which bans the raid.
TEST_F(ChannelBot, TheFirstOfAMassJoinIsNotGreetedAndTheLogNamesTheBanned) {
    SetSetting("Greet", "Hello %user%, welcome to %channel%!");
    SetSetting("Load Ban", "True");
    for (int i = 1; i <= 6; ++i)
        Join("raider" + QByteArray::number(i));
    Barrier();
    ASSERT_TRUE(WaitUntil([&] { return !slot->massJoinTimer.isActive(); }, 3000));
    QList<QByteArray> expected;
    for (int i = 1; i <= 6; ++i)
        expected << "/ban raider" + QByteArray::number(i) + " Massload Ban";
    EXPECT_EQ(Queued(), expected);
    EXPECT_TRUE(
        LogTexts(slot->activityLog)
            .contains("(1) Mass join: banning 6 users (queued): raider1, raider2, raider3, raider4, raider5, "
                      "raider6."));

    // Twelve: ten are named.
    slot->moderation.lastJoinAt -= 1000; // as if a second had passed: the raid is over
    for (int i = 1; i <= 12; ++i)
        Join("wave" + QByteArray::number(i));
    Barrier();
    ASSERT_TRUE(WaitUntil([&] { return !slot->massJoinTimer.isActive(); }, 3000));
    EXPECT_TRUE(
        LogTexts(slot->activityLog)
            .contains("(1) Mass join: banning 12 users (queued): wave1, wave2, wave3, wave4, wave5, wave6, "
                      "wave7, wave8, wave9, wave10 and 2 more."));
}

// The same raiders joining and leaving again and again while the bot cannot ban them: each one's
// ban is queued once, and the log says how many were left out rather than a line each.
TEST_F(ChannelBot, ARaidOfTheSameUsersAgainAndAgainQueuesEachBanOnce) {
    SetSetting("Load Ban", "True");
    QByteArray cycle;
    for (int i = 0; i < 5; ++i)
        cycle +=
            PacketBuilder::ChatFrame(0x0F, FakeBattleNet::ChatEvent(0x02, 0, 0, "r" + QByteArray::number(i),
                                                                    "RATS 0 0 0 0 0 0 0 0 RATS"));
    server.SendRaw(cycle);
    Barrier();
    ASSERT_TRUE(WaitUntil([&] { return slot->moderation.raidGoesOn; }, 3000));
    QByteArray again;
    for (int round = 0; round < 40; ++round)
        again += cycle;
    server.SendRaw(again);
    Barrier();
    EXPECT_EQ(Queued().size(), 5);
    ASSERT_TRUE(WaitUntil(
        [&] {
            return LogTexts(slot->activityLog)
                .contains("(1) 200 bans were not queued again: those users' bans already wait in the queue.");
        },
        5000));
}
