/*
 * Checks the little-endian helpers. MakeDWORD and MakeWORD turn a qint32 into 4 or 2 bytes, and
 * StringToDWORD and StringToWORD read them back. CutAtNull trims at the first zero byte. Each
 * table feeds a parameterised suite. PrintTo gives gtest a readable label for a failing case, and
 * Hex and Bytes convert between bytes and space-separated hex, so each expectation reads as a
 * dump.
 */
#include "packet/Conversions.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

std::string Hex(const QByteArray& bytes) { return bytes.toHex(' ').toStdString(); }
QByteArray Bytes(const char* hex) { return QByteArray::fromHex(hex); }

struct IntToBytesCase {
    qint32 value;
    const char* dword;
    const char* word;
};

// Labels a case by its value, not by a raw dump of the struct.
void PrintTo(const IntToBytesCase& c, std::ostream* os) { *os << c.value; }

// Bytes come low first: 6112 is 0x17E0, so "e0 17". The low 16 bits of 0x10000 are zero, so its
// word is "00 00". Negative values keep their two's-complement bytes, so -1 fills every byte with
// ff.
const IntToBytesCase IntToBytesCases[] = {
    {0, "00 00 00 00", "00 00"},
    {1, "01 00 00 00", "01 00"},
    {6112, "e0 17 00 00", "e0 17"},
    {0x12345678, "78 56 34 12", "78 56"},
    {0x12345, "45 23 01 00", "45 23"},
    {0xFFFF, "ff ff 00 00", "ff ff"},
    {0x10000, "00 00 01 00", "00 00"},
    {-1, "ff ff ff ff", "ff ff"},
    {-2, "fe ff ff ff", "fe ff"},
    {std::numeric_limits<qint32>::min(), "00 00 00 80", "00 00"},
    {std::numeric_limits<qint32>::max(), "ff ff ff 7f", "ff ff"},
};

class IntToBytes : public testing::TestWithParam<IntToBytesCase> {};

TEST_P(IntToBytes, DwordIsFourBytesLittleEndian) {
    EXPECT_EQ(Hex(MakeDWORD(GetParam().value)), GetParam().dword);
}

TEST_P(IntToBytes, WordIsLowSixteenBitsLittleEndian) {
    EXPECT_EQ(Hex(MakeWORD(GetParam().value)), GetParam().word);
}

// A full four bytes keep the sign, so min and -1 read back unchanged.
TEST_P(IntToBytes, DwordReadsBackAsTheSameSignedValue) {
    EXPECT_EQ(StringToDWORD(MakeDWORD(GetParam().value)), GetParam().value);
}

// The word loses the high bits and reads back unsigned: -1 gives 0xFFFF, that is 65535.
TEST_P(IntToBytes, WordReadsBackAsTheLowSixteenBitsUnsigned) {
    EXPECT_EQ(StringToWORD(MakeWORD(GetParam().value)), quint16(GetParam().value & 0xFFFF));
}

INSTANTIATE_TEST_SUITE_P(Conversions, IntToBytes, testing::ValuesIn(IntToBytesCases));

struct DwordReadCase {
    const char* bytes;
    qint32 expected;
};

void PrintTo(const DwordReadCase& c, std::ostream* os) { *os << '"' << c.bytes << '"'; }

// Short input reads as 0; only the first four bytes count.
const DwordReadCase DwordReadCases[] = {
    {"", 0},
    {"01", 0},
    {"01 02 03", 0},
    {"ff ff ff", 0},
    {"01 00 00 00", 1},
    {"78 56 34 12", 0x12345678},
    {"ff ff ff ff", -1},
    {"00 00 00 80", std::numeric_limits<qint32>::min()},
    {"01 00 00 00 ff ff", 1},
};

class DwordRead : public testing::TestWithParam<DwordReadCase> {};

TEST_P(DwordRead, ReadsSignedLittleEndian) {
    EXPECT_EQ(StringToDWORD(Bytes(GetParam().bytes)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Conversions, DwordRead, testing::ValuesIn(DwordReadCases));

struct WordReadCase {
    const char* bytes;
    quint16 expected;
};

void PrintTo(const WordReadCase& c, std::ostream* os) { *os << '"' << c.bytes << '"'; }

// A single byte is too short and reads 0. Bytes past the second are ignored, so "34 12 99" is
// 0x1234. 0x8000 stays 32768, since the result is unsigned.
const WordReadCase WordReadCases[] = {
    {"", 0},         {"ff", 0},          {"e0 17", 6112},       {"ff ff", 65535},
    {"00 80", 0x8000}, {"34 12 99", 0x1234}, {"01 00 00 00", 1},
};

class WordRead : public testing::TestWithParam<WordReadCase> {};

TEST_P(WordRead, ReadsUnsignedLittleEndian) {
    EXPECT_EQ(StringToWORD(Bytes(GetParam().bytes)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Conversions, WordRead, testing::ValuesIn(WordReadCases));

struct CutCase {
    QByteArray input;
    QByteArray expected;
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << Hex(c.input); }

// A leading zero byte leaves nothing; input with no zero byte comes back whole.
const CutCase CutCases[] = {
    {QByteArray(), QByteArray()},
    {QByteArray("abc"), QByteArray("abc")},
    {QByteArray("abc\0def", 7), QByteArray("abc")},
    {QByteArray("abc\0", 4), QByteArray("abc")},
    {QByteArray("\0abc", 4), QByteArray()},
    {QByteArray("a\0b\0", 4), QByteArray("a")},
};

class CutAtNullCases : public testing::TestWithParam<CutCase> {};

TEST_P(CutAtNullCases, KeepsWhatPrecedesTheFirstZeroByte) {
    // Compared as hex, so embedded zero bytes show in a failure message.
    EXPECT_EQ(Hex(CutAtNull(GetParam().input)), Hex(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Conversions, CutAtNullCases, testing::ValuesIn(CutCases));

} // namespace
