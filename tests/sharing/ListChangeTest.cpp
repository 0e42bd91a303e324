/*
 * Tests how list edits become ListChange records and back. ListDifference compares a list before
 * and after an edit and gives changes that are tagged with the list's name and an origin.
 * ApplyChange replays one change on another copy of the old list. The parameter cases check which
 * entries count as removed and which as added, and that replaying rebuilds the same entries. The
 * other tests check removing an entry that is already gone, and a round trip through JournalText
 * and ParseJournal that also checks malformed journals are refused.
 */
#include "sharing/ListChange.h"

#include <gtest/gtest.h>

namespace {

// removed and added list the entries in the order the changes give them.
struct Difference {
    const char* name;
    TextList before, after;
    TextList removed, added;
};

class ListDifferenceTest : public ::testing::TestWithParam<Difference> {};

// Whatever the command did to the list, the changes replay it on another copy of the old list.
TEST_P(ListDifferenceTest, ReplaysTheChangeOnAnotherCopy) {
    const Difference& d = GetParam();
    // "Banned" and "here" are passed in so that every change can be checked for carrying them.
    const QList<ListChange> changes = ListDifference("Banned", d.before, d.after, "here");
    TextList removed, added;
    TextList replayed = d.before;
    for (const ListChange& change : changes) {
        (change.add ? added : removed).append(change.entry);
        // Every change must apply to the copy, since it was derived from this same list.
        EXPECT_TRUE(ApplyChange(replayed, change));
        EXPECT_EQ(change.list, "Banned");
        EXPECT_EQ(change.origin, "here");
    }
    EXPECT_EQ(removed, d.removed);
    EXPECT_EQ(added, d.added);
    // The same entries, each as often; the order of the additions is theirs.
    TextList sortedReplayed = replayed, sortedAfter = d.after;
    std::sort(sortedReplayed.begin(), sortedReplayed.end());
    std::sort(sortedAfter.begin(), sortedAfter.end());
    // Sorting both lists first means the test compares which entries there are, and how often,
    // without regard to their order.
    EXPECT_EQ(sortedReplayed, sortedAfter);
}

// Equal entries are counted one by one. Changing "bob 20" to "bob 40" is a removal plus an
// addition, and entries differing only in letter case are different entries.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListDifferenceTest,
    ::testing::Values(Difference{"Added", {"a"}, {"a", "b"}, {}, {"b"}},
                      Difference{"RemovedFromTheMiddle", {"a", "b", "c"}, {"a", "c"}, {"b"}, {}},
                      Difference{"OneOfTwoEqual", {"a", "b", "a"}, {"b", "a"}, {"a"}, {}},
                      Difference{"SecondCopyAdded", {"a"}, {"a", "a"}, {}, {"a"}},
                      Difference{"ReplacedEntryOfAUser", {"bob 20", "amy 70"}, {"amy 70", "bob 40"}, {"bob 20"}, {"bob 40"}},
                      Difference{"LetterCaseIsAnotherEntry", {"Evil"}, {"evil"}, {"Evil"}, {"evil"}},
                      Difference{"Nothing", {"a", "b"}, {"a", "b"}, {}, {}},
                      Difference{"Emptied", {"a", "b"}, {}, {"a", "b"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ListChange, ARemovalOfAnEntryThatIsGoneChangesNothing) {
    TextList lines{"a"};
    // The fields are key, list, add, entry and origin. A removal of "b", which the list does not
    // hold, returns false and leaves the list unchanged.
    EXPECT_FALSE(ApplyChange(lines, {"k", "Banned", false, "b", "x"}));
    EXPECT_EQ(lines, TextList{"a"});
}

TEST(ListChange, TheJournalKeepsEveryByteAndRefusesWhatItDidNotWrite) {
    // The explicit length of 5 keeps the leading NUL byte, so the entry holds NUL, 0xFF, CR, LF
    // and a quote.
    const QList<ListChange> changes = {{"k1", "Banned", true, QByteArray("\x00\xff\r\n\"", 5), "o"},
                                       {"k2", "TempBans", false, "bob 2026-12-14T10:00:00Z op spam", "o"}};
    bool ok = false;
    QList<ListChange> back = ParseJournal(JournalText(changes), &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(back.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(back[i].key, changes[i].key);
        EXPECT_EQ(back[i].list, changes[i].list);
        EXPECT_EQ(back[i].add, changes[i].add);
        // The origin is not among the fields compared after the round trip.
        EXPECT_EQ(back[i].entry, changes[i].entry);
    }
    // These four inputs are an unclosed object, an object where a list is needed, a list name with
    // "../" in it, and a change with no key. Each must clear ok.
    for (const QByteArray& broken : {QByteArray("{"), QByteArray("{}"), QByteArray(R"([{"key":"k","list":"../x","add":true,"entry":""}])"),
                                     QByteArray(R"([{"list":"Banned","add":true,"entry":""}])")}) {
        ParseJournal(broken, &ok);
        EXPECT_FALSE(ok) << broken.constData();
    }
}

} // namespace
