/*
 * Checks the keyed name hash and case folding. SipHash-2-4 is compared with published test
 * vectors, qHash of a NameKey is checked to change with its seed, and folded names of several
 * lengths are looked up through NameList, UserDatabase and Roster.
 */
#include "bot/lists/FoldedName.h"
#include "bot/lists/ModerationLists.h"
#include "bot/lists/NameKey.h"
#include "bot/channel/Roster.h"

#include <gtest/gtest.h>

namespace {

// The published SipHash-2-4 values for the key 00 01 .. 0f and the messages 00 01 .. (length - 1):
// the rounds are the same code whatever their number.
TEST(NameKey, SipHashGivesThePublishedValues) {
    // Lengths sit around the 8-byte block edges: empty, partial, exactly one and two blocks, and
    // one short of eight blocks.
    const struct {
        int length;
        quint64 hash;
    } cases[] = {{0, 0x726fdb47dd0e0e31ULL},  {1, 0x74f839c593dc67fdULL},  {7, 0xab0200f58b01d137ULL},
                 {8, 0x93f5f5799a932462ULL},  {15, 0xa129ca6149be45e5ULL}, {16, 0x3f2acc7f57c29bdbULL},
                 {63, 0x958a324ceb064572ULL}};
    QByteArray message;
    for (int i = 0; i < 64; ++i)
        message += char(i);
    // The two key halves are the key bytes 00..0f read little-endian.
    for (const auto& c : cases)
        EXPECT_EQ((SipHash<2, 4>(message.first(c.length), 0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL)), c.hash)
            << "length " << c.length;
}

TEST(NameKey, TheHashDependsOnTheSeed) {
    int same = 0;
    // A hundred distinct names; not one may hash equally under seeds 1 and 2.
    for (int i = 0; i < 100; ++i) {
        const NameKey key{"user" + QByteArray::number(i)};
        same += qHash(key, 1) == qHash(key, 2);
        // A key over borrowed bytes from fromRawData must hash as one owning the same bytes does.
        EXPECT_EQ(qHash(key, 1), qHash(NameKey{QByteArray::fromRawData(key.bytes.constData(), key.bytes.size())}, 1));
    }
    EXPECT_EQ(same, 0);
}

// Short names are folded in place and long ones on the heap; both find what the other case holds.
TEST(NameKey, FoldedLookupsHoldForNamesOfAnyLength) {
    // The lengths 63, 64 and 65 sit either side of 64, and 300 lies far beyond it.
    for (int length : {0, 1, 63, 64, 65, 300}) {
        QByteArray mixed;
        for (int i = 0; i < length; ++i)
            mixed += char(i % 2 ? 'a' + i % 26 : 'A' + i % 26);
        const QByteArray upper = mixed.toUpper();
        QByteArray other = mixed.toLower();
        // other differs only in its last byte. At length 0 it stays empty and equals the name,
        // which is why each expectation below flips for length 0.
        if (length > 0)
            other.back() = '#';
        SCOPED_TRACE(length);

        EXPECT_EQ(FoldedName(mixed).Key().bytes, mixed.toLower());
        NameList names;
        names.Append(upper);
        EXPECT_TRUE(names.Contains(mixed));
        EXPECT_EQ(names.Contains(other), length == 0);
        UserDatabase db;
        db.Append(mixed + " 50");
        EXPECT_EQ(db.IndexOf(upper), 0);
        EXPECT_EQ(db.CountOf(other), length == 0 ? 1 : 0);
        Roster roster;
        roster.Add(mixed, 1);
        roster.Leave(other);
        EXPECT_EQ(roster.rowCount(), length == 0 ? 0 : 1);
        roster.Leave(upper);
        EXPECT_EQ(roster.rowCount(), 0);
    }
}

} // namespace
