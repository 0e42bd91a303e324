#include "bot/Roster.h"

#include <gtest/gtest.h>

namespace {

QByteArray Rows(const Roster& roster) {
    QByteArray out;
    for (int i = 0; i < roster.rowCount(); ++i)
        out += roster.data(roster.index(i, 0)).toString().toUtf8() + '/' +
               roster.data(roster.index(i, 1)).toString().toUtf8() + ' ';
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
    EXPECT_EQ(roster.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Username"));
    EXPECT_EQ(roster.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Ping"));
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
