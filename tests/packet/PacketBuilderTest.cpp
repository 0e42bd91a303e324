/*
 * PacketBuilder collects fields in a buffer and frames them on a send. The fixture hands it three
 * writer callbacks, for chat, realm and raw, each recording frames unless its flag marks that
 * connection down. A chat frame is ff, the id, a 16-bit little-endian total length, then the body.
 * A realm frame is the length, the id, then the body, and a raw send writes the buffer unchanged.
 * Each test shows the buffer empty after a send, whether the frame was written, dropped by a down
 * writer, or refused for size.
 */
#include "packet/PacketBuilder.h"

#include <QList>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

std::string Hex(const QByteArray& bytes) { return bytes.toHex(' ').toStdString(); }

// Picks which builder method Flush calls.
enum class Send { Chat, Realm, Raw };

// Records what each connection was handed; a connection that is "down" drops the bytes, like a writer
// whose socket is closed.
class PacketBuilderTest : public testing::Test {
protected:
    QList<QByteArray> chat, realm, raw;
    bool chatUp = true, realmUp = true, rawUp = true;

    // The callbacks are given in the order chat, realm, raw, which matches how Written maps each
    // Send value to a list.
    PacketBuilder builder{
        [this](const QByteArray& b) {
            if (chatUp)
                chat.append(b);
        },
        [this](const QByteArray& b) {
            if (realmUp)
                realm.append(b);
        },
        [this](const QByteArray& b) {
            if (rawUp)
                raw.append(b);
        },
    };

    // Returns what SendPacket or SendRealmPacket reports; SendRawBuffer reports nothing, so a raw
    // send counts as sent.
    bool Flush(Send how, quint8 id) {
        switch (how) {
        case Send::Chat:
            return builder.SendPacket(id);
        case Send::Realm:
            return builder.SendRealmPacket(id);
        case Send::Raw:
            builder.SendRawBuffer();
            return true;
        }
        return false;
    }

    QList<QByteArray>& Written(Send how) {
        return how == Send::Chat ? chat : how == Send::Realm ? realm : raw;
    }
};

struct FrameCase {
    const char* name;
    std::function<void(PacketBuilder&)> fill;
    Send how;
    quint8 id;
    const char* expected;
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

// The length counts the header: JoinChannel has 4 + 5 = 9 body bytes, plus 4 gives 0x0d. The realm
// case has 5 + 3 = 8. InsertWORD keeps only the low 16 bits, so 0x12345 becomes "45 23".
const FrameCase FrameCases[] = {
    {"DwordZero", [](PacketBuilder& p) { p.InsertDWORD(0); }, Send::Chat, 0x25, "ff 25 08 00 00 00 00 00"},
    {"EmptyBody", [](PacketBuilder&) {}, Send::Chat, 0x0A, "ff 0a 04 00"},
    {"JoinChannel",
     [](PacketBuilder& p) {
         p.InsertDWORD(1);
         p.InsertNTString("Chan");
     },
     Send::Chat, 0x0C, "ff 0c 0d 00 01 00 00 00 43 68 61 6e 00"},
    {"DwordMinusOne", [](PacketBuilder& p) { p.InsertDWORD(-1); }, Send::Chat, 0x25, "ff 25 08 00 ff ff ff ff"},
    {"WordLowBits", [](PacketBuilder& p) { p.InsertWORD(0x12345); }, Send::Chat, 0x50, "ff 50 06 00 45 23"},
    {"Byte", [](PacketBuilder& p) { p.InsertBYTE(0xFE); }, Send::Chat, 0x50, "ff 50 05 00 fe"},
    {"EmptyNTString", [](PacketBuilder& p) { p.InsertNTString(""); }, Send::Chat, 0x0E, "ff 0e 05 00 00"},
    {"NonNTStringHasNoTerminator", [](PacketBuilder& p) { p.InsertNonNTString("IX86"); }, Send::Chat, 0x50,
     "ff 50 08 00 49 58 38 36"},
    {"FieldsInInsertionOrder",
     [](PacketBuilder& p) {
         p.InsertBYTE(1);
         p.InsertWORD(2);
         p.InsertNTString("a");
         p.InsertNonNTString("b");
         p.InsertDWORD(3);
     },
     Send::Chat, 0x01, "ff 01 0e 00 01 02 00 61 00 62 03 00 00 00"},
    {"RealmFiveBytes", [](PacketBuilder& p) { p.InsertNonNTString("\x01\x02\x03\x04\x05"); }, Send::Realm, 0x01,
     "08 00 01 01 02 03 04 05"},
    {"RealmEmptyBody", [](PacketBuilder&) {}, Send::Realm, 0x0B, "03 00 0b"},
    {"RawUnchanged",
     [](PacketBuilder& p) {
         p.InsertBYTE(1);
         p.InsertNTString("x");
     },
     Send::Raw, 0x00, "01 78 00"},
};

class Frames : public PacketBuilderTest, public testing::WithParamInterface<FrameCase> {};

TEST_P(Frames, WritesTheFrameOnItsOwnConnectionOnly) {
    const FrameCase& c = GetParam();
    c.fill(builder);
    EXPECT_TRUE(Flush(c.how, c.id));

    // The frame must reach its own connection only, and exactly once.
    for (Send s : {Send::Chat, Send::Realm, Send::Raw}) {
        if (s == c.how) {
            ASSERT_EQ(Written(s).size(), 1);
            EXPECT_EQ(Hex(Written(s).first()), c.expected);
        } else {
            EXPECT_TRUE(Written(s).isEmpty());
        }
    }
    EXPECT_TRUE(builder.Buffer().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(PacketBuilder, Frames, testing::ValuesIn(FrameCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A message built while the connection is down must not leak into the next one.
class DroppedSend : public PacketBuilderTest, public testing::WithParamInterface<Send> {};

TEST_P(DroppedSend, NextMessageHoldsOnlyItsOwnFields) {
    const Send how = GetParam();
    // With every writer down, a send still reports true and empties the buffer, so the stale
    // fields cannot reach the next frame.
    chatUp = realmUp = rawUp = false;
    builder.InsertDWORD(0x11111111);
    builder.InsertNTString("stale");
    EXPECT_TRUE(Flush(how, 0x0E));
    EXPECT_TRUE(Written(how).isEmpty());
    EXPECT_TRUE(builder.Buffer().isEmpty());

    chatUp = realmUp = rawUp = true;
    builder.InsertDWORD(1);
    EXPECT_TRUE(Flush(how, 0x0C));
    ASSERT_EQ(Written(how).size(), 1);
    const char* expected = how == Send::Chat    ? "ff 0c 08 00 01 00 00 00"
                           : how == Send::Realm ? "07 00 0c 01 00 00 00"
                                                : "01 00 00 00";
    EXPECT_EQ(Hex(Written(how).first()), expected);
}

INSTANTIATE_TEST_SUITE_P(PacketBuilder, DroppedSend, testing::Values(Send::Chat, Send::Realm, Send::Raw),
                         [](const auto& info) -> std::string {
                             return info.param == Send::Chat ? "Chat" : info.param == Send::Realm ? "Realm" : "Raw";
                         });

TEST(PacketBuilderNoWriters, SendStillEmptiesTheBuffer) {
    // A builder built with no writers still returns true and clears its buffer.
    PacketBuilder builder;
    builder.InsertDWORD(5);
    EXPECT_TRUE(builder.SendPacket(0x25));
    EXPECT_TRUE(builder.Buffer().isEmpty());
}

TEST_F(PacketBuilderTest, ClearBufferDiscardsPendingFields) {
    builder.InsertNTString("abandoned");
    // After ClearBuffer the next send frames an empty body, 4 bytes in all.
    builder.ClearBuffer();
    builder.SendPacket(0x0A);
    ASSERT_EQ(chat.size(), 1);
    EXPECT_EQ(Hex(chat.first()), "ff 0a 04 00");
}

struct SizeCase {
    const char* name;
    Send how;
    qsizetype bodySize;
    bool sent;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

// The total frame length must fit the 16-bit length field: header 4 bytes on chat, 3 on realm.
const SizeCase SizeCases[] = {
    {"ChatLargestFrame", Send::Chat, 0xFFFF - 4, true},
    {"ChatOneByteTooLong", Send::Chat, 0xFFFF - 3, false},
    {"ChatFarTooLong", Send::Chat, 0x10000, false},
    {"RealmLargestFrame", Send::Realm, 0xFFFF - 3, true},
    {"RealmOneByteTooLong", Send::Realm, 0xFFFF - 2, false},
};

class FrameSize : public PacketBuilderTest, public testing::WithParamInterface<SizeCase> {};

TEST_P(FrameSize, OversizedFramesAreDroppedNotTruncated) {
    const SizeCase& c = GetParam();
    // The body exactly fills the frame: on chat 0xFFFF - 4 + 4 = 0xFFFF, and one more byte goes
    // over the 16-bit length.
    builder.InsertNonNTString(QByteArray(c.bodySize, 'x'));
    EXPECT_EQ(Flush(c.how, 0x0E), c.sent);
    EXPECT_TRUE(builder.Buffer().isEmpty());

    if (c.sent) {
        ASSERT_EQ(Written(c.how).size(), 1);
        const QByteArray& frame = Written(c.how).first();
        EXPECT_EQ(frame.size(), 0xFFFF);
        // The length sits after ff and the id on chat, and first on realm.
        const QByteArray length = c.how == Send::Chat ? frame.mid(2, 2) : frame.left(2);
        EXPECT_EQ(Hex(length), "ff ff");
    } else {
        EXPECT_TRUE(Written(c.how).isEmpty());
    }

    // Whatever happened to the big one, the next message goes out on its own.
    builder.InsertBYTE(7);
    // After a frame refused for size the buffer is empty, so the next frame holds only its single
    // byte.
    EXPECT_TRUE(Flush(c.how, 0x0E));
    ASSERT_FALSE(Written(c.how).isEmpty());
    EXPECT_EQ(Hex(Written(c.how).last()), c.how == Send::Chat ? "ff 0e 05 00 07" : "04 00 0e 07");
}

INSTANTIATE_TEST_SUITE_P(PacketBuilder, FrameSize, testing::ValuesIn(SizeCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
