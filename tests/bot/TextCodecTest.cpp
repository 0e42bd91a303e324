#include "bot/text/TextCodec.h"

#include <gtest/gtest.h>

namespace {

// Bytes are UTF-8 where they are valid UTF-8 and Windows-1252 where they are not, whether they
// make a text of their own or are added to the end of one.
TEST(TextCodec, BytesAreUtf8WhereValidElseWindows1252) {
    const struct {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"h\xc3\xa9llo \xe2\x82\xac", QString::fromUtf8("h\xc3\xa9llo \xe2\x82\xac")},
        {"caf\xe9", QString::fromUtf8("caf\xc3\xa9")},                  // a Latin-1 byte alone
        {"\x80 \x9f", QString::fromUtf8("\xe2\x82\xac \xc5\xb8")},      // the 1252 range above 0x7F
        {"\xc3\xa9\xe9", QString::fromUtf8("\xc3\x83\xc2\xa9\xc3\xa9")}, // one bad byte: all of it 1252
        {"sixteen  letters", "sixteen  letters"},
        {"past eight bytes \xe9", QString::fromUtf8("past eight bytes \xc3\xa9")}, // in the tail
        {"eight by\xe9tes and more", QString::fromUtf8("eight by\xc3\xa9tes and more")}, // in a word
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        EXPECT_EQ(DecodeBytes(c.bytes), c.text);
        QString text = QStringLiteral("(1) ");
        AppendDecoded(text, c.bytes);
        EXPECT_EQ(text, QStringLiteral("(1) ") + c.text);
    }
}

} // namespace
