#include "bot/channel/Roster.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <random>

namespace {

QByteArray Rows(const Roster& roster) {
    QByteArray out;
    for (int i = 0; i < roster.rowCount(); ++i)
        out += roster.NameAt(i) + '/' + QByteArray::number(roster.PingAt(i)) + ' ';
    return out.trimmed();
}

} // namespace

TEST(Roster, ShowUserKeepsArrivalOrderAndSkipsExactDuplicatesOnly) {
    Roster roster;
    roster.ShowUser("ann", 10);
    roster.ShowUser("bob", -1);
    roster.ShowUser("cid", 300);
    roster.ShowUser("bob", 99);
    roster.ShowUser("Bob", 5);
    EXPECT_EQ(Rows(roster), "ann/10 bob/-1 cid/300 Bob/5");
}

TEST(Roster, JoinsAlwaysAddAndALeaveRemovesTheFirstMatchInAnyCase) {
    Roster roster;
    roster.Add("Bob", 1);
    roster.Add("ann", 2);
    roster.Add("Bob", 3);
    roster.Leave("bob");
    EXPECT_EQ(Rows(roster), "ann/2 Bob/3");
    roster.Leave("nobody");
    EXPECT_EQ(Rows(roster), "ann/2 Bob/3");
    EXPECT_EQ(roster.Names(), (QList<QByteArray>{"ann", "Bob"}));
}

TEST(Roster, ClearEmptiesIt) {
    Roster roster;
    roster.Add("a", 1);
    roster.Clear();
    EXPECT_EQ(roster.rowCount(), 0);
}

// A view that is not ready to redraw hears of the first change only; taking the change tells it
// the first row of all that may differ, and the next change is told again.
TEST(Roster, TellsOfAChangeOnceUntilItIsTaken) {
    Roster roster;
    QSignalSpy changed(&roster, &Roster::Changed);
    EXPECT_EQ(roster.TakeChange(), -1);
    for (const QByteArray name : {"a", "b", "c", "d"})
        roster.Add(name, 1);
    roster.Leave("b");
    roster.Add("e", 1);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 0);
    EXPECT_TRUE(roster.HasChange());
    EXPECT_EQ(roster.TakeChange(), 0);
    EXPECT_FALSE(roster.HasChange());

    roster.Leave("d");
    roster.Leave("nobody");
    roster.Add("f", 1);
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(1).at(0).toInt(), 2);
    EXPECT_EQ(roster.TakeChange(), 2);
    roster.Clear();
    EXPECT_EQ(roster.TakeChange(), 0);
    EXPECT_EQ(changed.count(), 3);
}

TEST(Roster, HoldsAtMostMaxRowsAndSaysSoOncePerChannel) {
    Roster roster;
    QSignalSpy full(&roster, &Roster::Full);
    for (int i = 0; i < Roster::MaxRows + 3; ++i)
        roster.Add("u" + QByteArray::number(i), i);
    roster.ShowUser("late", 1);
    EXPECT_EQ(roster.rowCount(), Roster::MaxRows);
    EXPECT_EQ(full.count(), 1);
    EXPECT_EQ(roster.Names().constLast(), "u" + QByteArray::number(Roster::MaxRows - 1));

    roster.Leave("U0");
    roster.Add("room", 2);
    EXPECT_EQ(roster.Names().constLast(), "room");
    roster.Clear();
    for (int i = 0; i <= Roster::MaxRows; ++i)
        roster.Add("v", 0);
    EXPECT_EQ(full.count(), 2);
}

// The index must answer exactly as a scan of the rows would, whatever the mix of events.
TEST(Roster, IndexAgreesWithAScanOfTheRows) {
    struct Row {
        QByteArray name;
        qint32 ping;
    };
    QList<Row> model;
    Roster roster;
    const QByteArray names[] = {"bob", "Bob", "BOB", "ann", "Ann", "cid", "x[1]"};
    std::mt19937 random(7);
    for (int step = 0; step < 20000; ++step) {
        const QByteArray& name = names[random() % std::size(names)];
        const auto ping = qint32(random() % 500);
        switch (random() % 10) {
        case 0:
        case 1:
        case 2: {
            roster.ShowUser(name, ping);
            const bool listed = std::any_of(model.begin(), model.end(), [&](const Row& r) { return r.name == name; });
            if (!listed)
                model.append({name, ping});
            break;
        }
        case 3:
        case 4:
        case 5:
            roster.Add(name, ping);
            model.append({name, ping});
            break;
        case 6:
        case 7:
        case 8: {
            roster.Leave(name);
            const auto at = std::find_if(model.begin(), model.end(),
                                         [&](const Row& r) { return r.name.toLower() == name.toLower(); });
            if (at != model.end())
                model.erase(at);
            break;
        }
        default:
            if (random() % 50 == 0) {
                roster.Clear();
                model.clear();
            }
        }
        ASSERT_EQ(roster.rowCount(), model.size()) << step;
    }
    ASSERT_GT(model.size(), 0);
    for (int i = 0; i < model.size(); ++i) {
        EXPECT_EQ(roster.NameAt(i), model[i].name) << i;
        EXPECT_EQ(roster.PingAt(i), model[i].ping) << i;
    }
}
