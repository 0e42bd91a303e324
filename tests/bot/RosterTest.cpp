/*
 * Tests Roster, the channel's user list. ShowUser lists a name unless that exact name is already
 * listed, Add always appends, and Leave removes the first match in any letter case. UpdateUser
 * changes a matching row's flags and product, and Clear empties the list. Changes are reported
 * through the Changed signal, HasChange and TakeChange, which give the lowest row that may differ.
 * The number of rows is capped at MaxRows, and the Full signal reports the cap. A seeded random
 * run checks every row against a plain list kept by the same rules.
 */
#include "bot/channel/Roster.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// Renders the rows as space-separated "name/ping" pairs, so one string comparison checks the
// order, names and pings together.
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
    // ShowUser's duplicate check is exact, so "Bob" is listed beside "bob" and "bob" with ping 99
    // is not.
    roster.ShowUser("Bob", 5);
    EXPECT_EQ(Rows(roster), "ann/10 bob/-1 cid/300 Bob/5");
}

TEST(Roster, JoinsAlwaysAddAndALeaveRemovesTheFirstMatchInAnyCase) {
    Roster roster;
    roster.Add("Bob", 1);
    roster.Add("ann", 2);
    roster.Add("Bob", 3);
    // This removes the first "Bob", with ping 1, and keeps the later one.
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
    // -1 means no change is waiting.
    EXPECT_EQ(roster.TakeChange(), -1);
    for (const QByteArray name : {"a", "b", "c", "d"})
        roster.Add(name, 1);
    roster.Leave("b");
    roster.Add("e", 1);
    // Five changes but a single signal, carrying row 0, where the first Add landed.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 0);
    EXPECT_TRUE(roster.HasChange());
    EXPECT_EQ(roster.TakeChange(), 0);
    EXPECT_FALSE(roster.HasChange());

    // The rows are a c d e, so d leaves from row 2; the unknown name changes nothing, and f lands
    // at row 3, giving a lowest row of 2.
    roster.Leave("d");
    roster.Leave("nobody");
    roster.Add("f", 1);
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(1).at(0).toInt(), 2);
    EXPECT_EQ(roster.TakeChange(), 2);
    roster.Clear();
    // Clear counts as a change from row 0 and signals again, because the earlier change was taken.
    EXPECT_EQ(roster.TakeChange(), 0);
    EXPECT_EQ(changed.count(), 3);
}

TEST(Roster, HoldsAtMostMaxRowsAndSaysSoOncePerChannel) {
    Roster roster;
    QSignalSpy full(&roster, &Roster::Full);
    // The three extra Adds and the later ShowUser are dropped, and Full fires only once.
    for (int i = 0; i < Roster::MaxRows + 3; ++i)
        roster.Add("u" + QByteArray::number(i), i);
    roster.ShowUser("late", 1);
    EXPECT_EQ(roster.rowCount(), Roster::MaxRows);
    EXPECT_EQ(full.count(), 1);
    EXPECT_EQ(roster.Names().constLast(), "u" + QByteArray::number(Roster::MaxRows - 1));

    // Leave matches in any letter case, so "U0" frees a row and the next Add is kept.
    roster.Leave("U0");
    roster.Add("room", 2);
    EXPECT_EQ(roster.Names().constLast(), "room");
    roster.Clear();
    // After Clear, Full fires again once the cap is hit anew.
    for (int i = 0; i <= Roster::MaxRows; ++i)
        roster.Add("v", 0);
    EXPECT_EQ(full.count(), 2);
}

// The index must answer exactly as a scan of the rows would, whatever the mix of events: the
// rows, their order, and the flags and product that each row holds.
TEST(Roster, IndexAgreesWithAScanOfTheRows) {
    struct Row {
        QByteArray name;
        qint32 ping;
        quint8 flags;
        QByteArray product;
    };
    QList<Row> model;
    Roster roster;
    const QByteArray names[] = {"bob", "Bob", "BOB", "ann", "Ann", "cid", "x[1]"};
    const QByteArray products[] = {"RATS", "PXES", "3RAW", "VD2D", "", "AB"};
    // Product codes are stored reversed, so "RATS" reads "STAR".
    auto readingOrder = [](QByteArray code) {
        std::reverse(code.begin(), code.end());
        return code;
    };
    auto firstInAnyCase = [&](const QByteArray& name) {
        return std::find_if(model.begin(), model.end(),
                            [&](const Row& r) { return r.name.toLower() == name.toLower(); });
    };
    // A fixed seed makes any failing step reproducible.
    std::mt19937 random(7);
    for (int step = 0; step < 20000; ++step) {
        const QByteArray& name = names[random() % std::size(names)];
        const auto ping = qint32(random() % 500);
        // High bits too: only the low byte is a row's.
        const auto flags = qint32(random() % 0x80 | (random() % 2) << 20);
        const QByteArray& product = products[random() % std::size(products)];
        // Out of twelve draws: three ShowUser, three Add, three Leave and two UpdateUser; the last
        // draw clears only one time in fifty.
        switch (random() % 12) {
        case 0:
        case 1:
        case 2: {
            roster.ShowUser(name, ping, flags, product);
            // As in ShowUser, the listing check is exact-case, unlike Leave and UpdateUser.
            const bool listed = std::any_of(model.begin(), model.end(), [&](const Row& r) { return r.name == name; });
            if (!listed)
                model.append({name, ping, quint8(flags), readingOrder(product)});
            break;
        }
        case 3:
        case 4:
        case 5:
            roster.Add(name, ping, flags, product);
            model.append({name, ping, quint8(flags), readingOrder(product)});
            break;
        case 6:
        case 7:
        case 8: {
            roster.Leave(name);
            if (const auto at = firstInAnyCase(name); at != model.end())
                model.erase(at);
            break;
        }
        case 9:
        case 10: {
            roster.UpdateUser(name, flags, product);
            if (const auto at = firstInAnyCase(name); at != model.end()) {
                at->flags = quint8(flags);
                if (!product.isEmpty())
                    at->product = readingOrder(product);
            }
            break;
        }
        default:
            if (random() % 50 == 0) {
                roster.Clear();
                model.clear();
            }
        }
        // The row count is checked at each step, so the step number marks the first divergence.
        ASSERT_EQ(roster.rowCount(), model.size()) << step;
    }
    // Guards against a final Clear leaving nothing to compare.
    ASSERT_GT(model.size(), 0);
    for (int i = 0; i < model.size(); ++i) {
        EXPECT_EQ(roster.NameAt(i), model[i].name) << i;
        EXPECT_EQ(roster.PingAt(i), model[i].ping) << i;
        EXPECT_EQ(roster.FlagsAt(i), model[i].flags) << i;
        EXPECT_EQ(roster.ProductAt(i), model[i].product) << i;
    }
}

// A flags update redraws the row it changed, and only when something changed.
TEST(Roster, AFlagsUpdateIsAChangeOfItsRowOnly) {
    Roster roster;
    for (const QByteArray name : {"a", "b", "c"})
        roster.Add(name, 1, 0x10, "RATS");
    roster.TakeChange();
    // "B" matches row 1 in any letter case, and 0x12 carries the ChannelOperator bit.
    roster.UpdateUser("B", 0x12, {});
    EXPECT_EQ(roster.TakeChange(), 1);
    EXPECT_EQ(roster.FlagsAt(1) & Roster::ChannelOperator, Roster::ChannelOperator);
    EXPECT_EQ(roster.ProductAt(1), "STAR") << "an update without a product keeps the row's";
    // Neither same flags with the same product nor an unknown name counts as a change, so nothing
    // waits.
    roster.UpdateUser("b", 0x12, "RATS");
    roster.UpdateUser("nobody", 0x02, "RATS");
    EXPECT_EQ(roster.TakeChange(), -1);
}
