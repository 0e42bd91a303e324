/*
 * Checks the moderation lists and the substring matcher behind them against plain scans. Random
 * patterns and names are compared with a naive search or with a set of lowercased names. Scripted
 * edits show that each list's index follows Append, RemoveAt and Assign. Database entries split
 * into a name and an access part at the first space, and name lookups ignore ASCII letter case.
 */
#include "bot/lists/ModerationLists.h"
#include "bot/lists/SubstringMatcher.h"

#include <QSet>

#include <gtest/gtest.h>

#include <random>

namespace {

// Reference answer: with foldCase both sides are lowercased by QByteArray::toLower, otherwise
// bytes are compared as they are. An empty pattern is contained in any text, so a list holding one
// answers true.
bool NaiveFound(const TextList& patterns, const QByteArray& text, bool foldCase) {
    const QByteArray haystack = foldCase ? text.toLower() : text;
    for (const QByteArray& p : patterns)
        if (haystack.contains(foldCase ? p.toLower() : p))
            return true;
    return false;
}

// Random patterns and texts over a small alphabet, so that overlaps, prefixes and fall-backs all occur.
TEST(SubstringMatcher, AnswersAsAPlainSearchWould) {
    // Fixed seed, so a failing round repeats the same way on every run.
    std::mt19937 random(11);
    // Six characters, both cases of a and b plus brackets; the modulus 6 below picks among exactly
    // these.
    const char alphabet[] = "abAB[]";
    auto word = [&](int maxLength) {
        QByteArray w;
        // Length runs from 0 to maxLength inclusive, so empty words occur too.
        for (int n = int(random() % (maxLength + 1)); n > 0; --n)
            w += alphabet[random() % 6];
        return w;
    };
    for (int round = 0; round < 300; ++round) {
        TextList patterns;
        for (int n = int(random() % 8); n > 0; --n) {
            QByteArray p = word(5);
            // Empty patterns are kept only in rounds 0, 50, 100, 150, 200 and 250, so most rounds
            // are not answered true by an empty pattern alone.
            if (!p.isEmpty() || round % 50 == 0)
                patterns.append(p);
        }
        for (bool fold : {false, true}) {
            // Each pattern list is tried both without and with case folding, against 30 texts of
            // up to 12 bytes.
            const SubstringMatcher matcher(patterns, fold);
            for (int t = 0; t < 30; ++t) {
                const QByteArray text = word(12);
                ASSERT_EQ(matcher.FoundIn(text), NaiveFound(patterns, text, fold))
                    << "patterns " << patterns.join(',').toStdString() << " text " << text.toStdString()
                    << " fold " << fold;
            }
        }
    }
}

TEST(SubstringMatcher, BytesOutsideAsciiAreMatchedAsTheyAre) {
    const SubstringMatcher matcher({"\xc3\xa9t\xc3\xa9", "\xff"}, true);
    EXPECT_TRUE(matcher.FoundIn("un \xc3\xa9t\xc3\xa9 chaud"));
    EXPECT_FALSE(matcher.FoundIn("un \xc3\x89T\xc3\x89 chaud")) << "only ASCII letters fold";
    // The embedded zero byte does not end the text: the three-byte array still holds the pattern
    // at its end.
    EXPECT_TRUE(matcher.FoundIn(QByteArray("a\0\xff", 3)));
    // With no patterns, nothing is ever found.
    EXPECT_FALSE(SubstringMatcher({}, false).FoundIn("anything"));
}

// Every change of a list is seen by the next question, whatever changed it.
TEST(ModerationLists, IndexesFollowEveryChange) {
    NameList banned;
    // Built with folding off, which is why x[T] is not found below while x[t] is.
    SubstringList tags(false);
    UserDatabase db;
    EXPECT_FALSE(banned.Contains("bob"));
    EXPECT_FALSE(tags.FoundIn("x[t]"));
    EXPECT_EQ(db.CountOf("ann"), 0);

    // Stored in upper case and looked up in lower case below.
    banned.Append("BOB");
    tags.Append("[t]");
    db.Append("ann 20");
    EXPECT_TRUE(banned.Contains("bob"));
    EXPECT_TRUE(tags.FoundIn("x[t]"));
    EXPECT_FALSE(tags.FoundIn("x[T]"));
    EXPECT_EQ(db.IndexOf("ANN"), 0);

    // Two entries for ann that differ only in case, counted together.
    db.Append("Ann 90");
    db.Append("cid 5");
    EXPECT_EQ(db.CountOf("ann"), 2);
    // Removing entry 0 shifts the rest down, and the index must follow: the Ann entry (access 90)
    // moves to 0 and cid moves to 1.
    db.RemoveAt(0);
    EXPECT_EQ(db.IndexOf("ann"), 0);
    EXPECT_EQ(UserDatabase::AccessOf(db.at(*db.IndexOf("ann"))), QByteArray("90"));
    EXPECT_EQ(db.IndexOf("cid"), 1);

    banned.RemoveAt(0);
    // Assign replaces the whole list, so [t] is gone and only zz is searched.
    tags.Assign({"zz"});
    EXPECT_FALSE(banned.Contains("bob"));
    EXPECT_FALSE(tags.FoundIn("x[t]"));
    EXPECT_TRUE(tags.FoundIn("zzz"));
}

// Every name held is found in any letter case, and no other name is, whatever the list's size.
TEST(ModerationLists, ANameListAnswersAsAScanWould) {
    std::mt19937 random(5);
    auto name = [&] {
        QByteArray n;
        for (int i = int(random() % 12) + 1; i > 0; --i)
            n += "abcXYZ_[]0"[random() % 10];
        return n;
    };
    // Sizes run from empty to 5000 entries, and random names may repeat within one list.
    for (int size : {0, 1, 3, 64, 1000, 5000}) {
        TextList entries;
        for (int i = 0; i < size; ++i)
            entries.append(name());
        NameList list;
        list.Assign(entries);
        // A random name must be held exactly when its lowercase form is in this set.
        QSet<QByteArray> folded;
        for (const QByteArray& entry : entries) {
            folded.insert(entry.toLower());
            ASSERT_TRUE(list.Contains(entry.toUpper())) << entry.toStdString();
        }
        for (int i = 0; i < 20000; ++i) {
            const QByteArray other = name();
            ASSERT_EQ(list.Contains(other), folded.contains(other.toLower())) << other.toStdString();
        }
    }
}

TEST(ModerationLists, DatabaseEntriesSplitAtTheFirstSpace) {
    EXPECT_EQ(UserDatabase::NameOf("bob 90 extra"), "bob");
    // Everything after the first space, including later spaces, is the access part.
    EXPECT_EQ(UserDatabase::AccessOf("bob 90 extra"), QByteArray("90 extra"));
    EXPECT_EQ(UserDatabase::NameOf("bob"), "bob");
    // Without a space there is no access part at all, not an empty one.
    EXPECT_FALSE(UserDatabase::AccessOf("bob").has_value());
    // A leading space gives an empty name.
    EXPECT_EQ(UserDatabase::NameOf(" 100"), "");
    UserDatabase db;
    db.Assign({" 100", "bob"});
    // The empty name is looked up like any other and finds the entry that begins with a space.
    EXPECT_EQ(db.IndexOf(""), 0);
    EXPECT_EQ(db.IndexOf("BOB"), 1);
}

} // namespace
