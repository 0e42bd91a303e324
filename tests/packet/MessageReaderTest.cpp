/*
 * MessageReader consumes bytes from the front of its public data as it reads. Each case checks
 * both the value returned and what remains. A fixed-width read on too little input returns 0 or
 * empty and consumes nothing, and each Peek variant returns what the read would, leaving the data
 * alone. Num and Raw wrap each call into a function returning text, so one table can hold reads of
 * any result type.
 */
#include "packet/MessageReader.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

namespace {

std::string Hex(const QByteArray& bytes) { return bytes.toHex(' ').toStdString(); }
QByteArray Bytes(const char* hex) { return QByteArray::fromHex(hex); }

using Op = std::function<std::string(MessageReader&)>;

// Integer results are compared as decimal text, byte results as hex.
template <typename F> Op Num(F f) {
    // A bool from HasBytes becomes "1" or "0", and signed results keep their minus sign.
    return [f](MessageReader& d) { return std::to_string(f(d)); };
}
template <typename F> Op Raw(F f) {
    return [f](MessageReader& d) { return Hex(f(d)); };
}

struct ReadCase {
    const char* name;
    const char* input;
    Op op;
    const char* result;
    const char* remainder;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

// ReadWORD reads "ff ff" as -1, so it is signed, unlike StringToWORD. ReadBytes with a count that
// is zero, negative or larger than what is left returns empty and consumes nothing. ReadNTString
// with no zero byte takes all that is left. A FILETIME is 8 raw bytes, returned without any
// conversion.
const ReadCase ReadCases[] = {
    {"DwordAfterHeader", "ff 25 08 00 01 00 00 00",
     Num([](MessageReader& d) {
         // Skips the 4-byte header "ff 25 08 00", leaving only the DWORD body.
         d.Advance(4);
         return d.ReadDWORD();
     }),
     "1", ""},
    {"DwordNegative", "fe ff ff ff 09", Num([](MessageReader& d) { return d.ReadDWORD(); }), "-2", "09"},
    {"DwordShort", "01 02 03", Num([](MessageReader& d) { return d.ReadDWORD(); }), "0", "01 02 03"},
    {"WordAllOnes", "ff ff", Num([](MessageReader& d) { return d.ReadWORD(); }), "-1", ""},
    {"WordLittleEndian", "e0 17 00", Num([](MessageReader& d) { return d.ReadWORD(); }), "6112", "00"},
    {"WordShort", "ff", Num([](MessageReader& d) { return d.ReadWORD(); }), "0", "ff"},
    {"ByteHigh", "ff 01", Num([](MessageReader& d) { return d.ReadBYTE(); }), "255", "01"},
    {"ByteEmpty", "", Num([](MessageReader& d) { return d.ReadBYTE(); }), "0", ""},
    {"FiletimeUnconverted", "01 02 03 04 05 06 07 08 09",
     Raw([](MessageReader& d) { return d.ReadFILETIME(); }), "01 02 03 04 05 06 07 08", "09"},
    {"FiletimeShort", "01 02 03 04 05 06 07", Raw([](MessageReader& d) { return d.ReadFILETIME(); }), "",
     "01 02 03 04 05 06 07"},
    {"NTStringStopsAtZero", "61 62 63 00 64 65", Raw([](MessageReader& d) { return d.ReadNTString(); }),
     "61 62 63", "64 65"},
    {"NTStringLoneZero", "00", Raw([](MessageReader& d) { return d.ReadNTString(); }), "", ""},
    {"NTStringEmptyReader", "", Raw([](MessageReader& d) { return d.ReadNTString(); }), "", ""},
    {"NTStringWithoutZero", "61 62", Raw([](MessageReader& d) { return d.ReadNTString(); }), "61 62", ""},
    {"RawZero", "61 62", Raw([](MessageReader& d) { return d.ReadBytes(0); }), "", "61 62"},
    {"RawNegative", "61 62", Raw([](MessageReader& d) { return d.ReadBytes(-1); }), "", "61 62"},
    {"RawMoreThanLeft", "61 62", Raw([](MessageReader& d) { return d.ReadBytes(3); }), "", "61 62"},
    {"RawPart", "61 62", Raw([](MessageReader& d) { return d.ReadBytes(1); }), "61", "62"},
    {"RawAll", "61 62", Raw([](MessageReader& d) { return d.ReadBytes(2); }), "61 62", ""},
    {"GetDwordPeeks", "01 00 00 00", Num([](MessageReader& d) { return d.PeekDWORD(); }), "1", "01 00 00 00"},
    {"GetDwordShort", "01 00 00", Num([](MessageReader& d) { return d.PeekDWORD(); }), "0", "01 00 00"},
    {"GetWordPeeks", "ff ff", Num([](MessageReader& d) { return d.PeekWORD(); }), "-1", "ff ff"},
    {"GetWordShort", "ff", Num([](MessageReader& d) { return d.PeekWORD(); }), "0", "ff"},
    {"GetBytePeeks", "ff", Num([](MessageReader& d) { return d.PeekBYTE(); }), "255", "ff"},
    {"GetByteEmpty", "", Num([](MessageReader& d) { return d.PeekBYTE(); }), "0", ""},
    {"GetFiletimePeeks", "01 02 03 04 05 06 07 08 09", Raw([](MessageReader& d) { return d.PeekFILETIME(); }),
     "01 02 03 04 05 06 07 08", "01 02 03 04 05 06 07 08 09"},
    {"GetNTStringPeeks", "61 00 62", Raw([](MessageReader& d) { return d.PeekNTString(); }), "61", "61 00 62"},
    {"HasBytesExactly", "01 02 03 04", Num([](MessageReader& d) { return d.HasBytes(4); }), "1",
     "01 02 03 04"},
    {"HasBytesTooFew", "01 02 03", Num([](MessageReader& d) { return d.HasBytes(4); }), "0", "01 02 03"},
    {"HasNoBytesWhenEmpty", "", Num([](MessageReader& d) { return d.HasBytes(0); }), "1", ""},
};

class Reads : public testing::TestWithParam<ReadCase> {};

TEST_P(Reads, ReturnValueAndWhatIsLeft) {
    const ReadCase& c = GetParam();
    MessageReader reader;
    reader.Load(Bytes(c.input));
    EXPECT_EQ(c.op(reader), c.result);
    // The remainder shows whether the call consumed its bytes or left them in place.
    EXPECT_EQ(Hex(reader.data), c.remainder);
}

INSTANTIATE_TEST_SUITE_P(MessageReader, Reads, testing::ValuesIn(ReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct SkipCase {
    const char* name;
    const char* input;
    std::function<void(MessageReader&)> op;
    const char* remainder;
};

void PrintTo(const SkipCase& c, std::ostream* os) { *os << c.name; }

// SkipNTString with no zero byte leaves the data as it was, unlike ReadNTString, which takes it
// all. Load replaces whatever was left rather than appending to it.
const SkipCase SkipCases[] = {
    {"AdvanceExactlyAll", "01 02 03", [](MessageReader& d) { d.Advance(3); }, ""},
    {"AdvanceZero", "01 02 03", [](MessageReader& d) { d.Advance(0); }, "01 02 03"},
    {"AdvanceSome", "01 02 03", [](MessageReader& d) { d.Advance(2); }, "03"},
    {"RemoveByte", "01 02 03 04 05 06 07 08 09", [](MessageReader& d) { d.SkipBYTE(); },
     "02 03 04 05 06 07 08 09"},
    {"RemoveWord", "01 02 03 04 05 06 07 08 09", [](MessageReader& d) { d.SkipWORD(); },
     "03 04 05 06 07 08 09"},
    {"RemoveDword", "01 02 03 04 05 06 07 08 09", [](MessageReader& d) { d.SkipDWORD(); },
     "05 06 07 08 09"},
    {"RemoveFiletime", "01 02 03 04 05 06 07 08 09", [](MessageReader& d) { d.SkipFILETIME(); }, "09"},
    {"SkipNTString", "61 62 00 63", [](MessageReader& d) { d.SkipNTString(); }, "63"},
    {"RemoveNTStringWithoutZero", "61 62", [](MessageReader& d) { d.SkipNTString(); }, "61 62"},
    {"Clear", "01 02", [](MessageReader& d) { d.Clear(); }, ""},
    {"NewPacketReplacesOld", "01 02", [](MessageReader& d) { d.Load(Bytes("03")); }, "03"},
};

class Skips : public testing::TestWithParam<SkipCase> {};

TEST_P(Skips, LeaveTheExpectedRemainder) {
    const SkipCase& c = GetParam();
    MessageReader reader;
    reader.Load(Bytes(c.input));
    c.op(reader);
    EXPECT_EQ(Hex(reader.data), c.remainder);
}

INSTANTIATE_TEST_SUITE_P(MessageReader, Skips, testing::ValuesIn(SkipCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct RawLimitCase {
    qint32 count;
    qsizetype returned;
};

void PrintTo(const RawLimitCase& c, std::ostream* os) { *os << "count " << c.count; }

// Counts past the 16-bit signed range read nothing, even when the data is there.
const RawLimitCase RawLimitCases[] = {
    {0x7FFF, 0x7FFF},
    {0x8000, 0},
    {0x10001, 0},
    {std::numeric_limits<qint32>::max(), 0},
    {std::numeric_limits<qint32>::min(), 0},
};

class RawLimits : public testing::TestWithParam<RawLimitCase> {};

TEST_P(RawLimits, LargeCounts) {
    // 0x20000 bytes cover every count in the table, so only the count limit decides what is
    // returned.
    const qsizetype available = 0x20000;
    QByteArray data(available, '\0');
    for (qsizetype i = 0; i < available; ++i)
        data[i] = char(i * 7);
    MessageReader reader;
    reader.Load(data);

    const QByteArray got = reader.ReadBytes(GetParam().count);
    EXPECT_EQ(got.size(), GetParam().returned);
    // Read bytes must be the front of the data, and the rest must remain in the reader.
    EXPECT_TRUE(got == data.left(GetParam().returned));
    EXPECT_TRUE(reader.data == data.mid(GetParam().returned));
}

INSTANTIATE_TEST_SUITE_P(MessageReader, RawLimits, testing::ValuesIn(RawLimitCases));

TEST(MessageReader, ReadsAMessageFieldByFieldInOrder) {
    // A chat event: header, event id, flags, ping, three unused DWORDs, user name, text.
    QByteArray body = Bytes("05 00 00 00 10 00 00 00 2c 01 00 00") + QByteArray(12, '\0');
    body += QByteArray("Someone\0hello there\0", 20);
    // The length byte is the body plus the 4-byte header: 12 + 12 + 20 = 44 bytes, plus 4 gives
    // 48, which fits in one byte with a zero high byte.
    const QByteArray message = Bytes("ff 0f") + char(body.size() + 4) + '\0' + body;

    MessageReader reader;
    reader.Load(message);
    reader.Advance(4);
    EXPECT_EQ(reader.ReadDWORD(), 5);
    EXPECT_EQ(reader.ReadDWORD(), 0x10);
    EXPECT_EQ(reader.ReadDWORD(), 300);
    reader.Advance(12);
    EXPECT_EQ(reader.ReadNTString().toStdString(), "Someone");
    EXPECT_EQ(reader.ReadNTString().toStdString(), "hello there");
    // Every byte was consumed, so the field order matched the layout exactly.
    EXPECT_TRUE(reader.data.isEmpty());
    // Reads past the end give 0 and an empty string, not an error.
    EXPECT_EQ(reader.ReadDWORD(), 0);
    EXPECT_EQ(reader.ReadNTString().toStdString(), "");
}

} // namespace
