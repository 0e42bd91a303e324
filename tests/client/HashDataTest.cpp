#include "client/HashData.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

std::string Hex(const QByteArray& bytes) { return bytes.toHex().toStdString(); }

// Non-zero filler, so that the only zero byte in a test input is one the test put there.
QByteArray Filler(qsizetype size) {
    QByteArray out(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        out[i] = char('A' + i % 26);
    return out;
}

struct Vector {
    QByteArray input;
    const char* digest;
};

void PrintTo(const Vector& v, std::ostream* os) { *os << '"' << v.input.toStdString() << '"'; }

const Vector Vectors[] = {
    {QByteArray("abc"), "7a7af57b99e91bcce6dc75f981fe2255d6c878ab"},
    {QByteArray(""), "eea03a4d5a1d2694576f4a5860998d6b80c64615"},
};

class HashDataVectors : public testing::TestWithParam<Vector> {};

TEST_P(HashDataVectors, KnownDigest) { EXPECT_EQ(Hex(HashData(GetParam().input)), GetParam().digest); }

INSTANTIATE_TEST_SUITE_P(HashData, HashDataVectors, testing::ValuesIn(Vectors));

// Blocks are zero-filled, so a trailing zero byte is invisible unless it makes the input fill its
// last block: an input that ends exactly on a block boundary is followed by one more, all-zero block.
struct TrailingZeroCase {
    qsizetype prefix;
    bool sameDigest;
};

void PrintTo(const TrailingZeroCase& c, std::ostream* os) { *os << c.prefix << " bytes + \\0"; }

const TrailingZeroCase TrailingZeroCases[] = {
    {0, true},  {2, true},   {62, true},  {63, false},
    {64, true}, {126, true}, {127, false}, {191, false},
};

class HashDataTrailingZero : public testing::TestWithParam<TrailingZeroCase> {};

TEST_P(HashDataTrailingZero, MattersOnlyWhenItFillsTheLastBlock) {
    const QByteArray prefix = Filler(GetParam().prefix);
    const QByteArray withZero = prefix + '\0';
    EXPECT_EQ(HashData(prefix) == HashData(withZero), GetParam().sameDigest);
}

INSTANTIATE_TEST_SUITE_P(HashData, HashDataTrailingZero, testing::ValuesIn(TrailingZeroCases));

class HashDataLength : public testing::TestWithParam<qsizetype> {};

TEST_P(HashDataLength, IsTwentyBytes) { EXPECT_EQ(HashData(Filler(GetParam())).size(), 20); }

// Every block counts: changing the last byte of any block changes the digest.
TEST_P(HashDataLength, LastByteOfEachBlockCounts) {
    const QByteArray input = Filler(GetParam());
    const QByteArray digest = HashData(input);
    for (qsizetype i = 63; i < input.size(); i += 64) {
        QByteArray changed = input;
        changed[i] = char(changed[i] ^ 0x01);
        EXPECT_NE(Hex(HashData(changed)), Hex(digest)) << "byte " << i;
    }
    if (!input.isEmpty()) {
        QByteArray changed = input;
        changed[input.size() - 1] = char(changed[input.size() - 1] ^ 0x80);
        EXPECT_NE(Hex(HashData(changed)), Hex(digest)) << "last byte";
    }
}

INSTANTIATE_TEST_SUITE_P(HashData, HashDataLength, testing::Values(0, 1, 8, 20, 63, 64, 65, 128, 200));

} // namespace
