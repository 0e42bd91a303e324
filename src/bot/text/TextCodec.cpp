/*
 * Turns bytes into display text and text back into bytes. AppendDecoded does the work: pure ASCII
 * is copied as Latin-1, other input is decoded as UTF-8, and on any UTF-8 error the whole run is
 * read again byte by byte as Windows-1252. DecodeBytes wraps it in a new string. EncodeEdited
 * compares against DecodeBytes so that an unchanged field keeps its bytes.
 */
#include "bot/text/TextCodec.h"

#include <QStringDecoder>

#include <cstring>

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; the five unassigned bytes map to themselves.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool IsAscii(QByteArrayView bytes) {
    const char* at = bytes.data();
    const char* const end = at + bytes.size();
    quint64 high = 0;
    // Eight bytes at a time are ORed into one word, and memcpy avoids unaligned reads; a high bit
    // from any byte survives to the mask test at the end.
    for (; end - at >= 8; at += 8) {
        quint64 word;
        std::memcpy(&word, at, 8);
        high |= word;
    }
    for (; at < end; ++at)
        high |= quint8(*at);
    return (high & 0x8080808080808080ull) == 0;
}

} // namespace

QString DecodeBytes(const QByteArray& bytes) {
    QString text;
    AppendDecoded(text, bytes);
    return text;
}

void AppendDecoded(QString& text, QByteArrayView bytes) {
    // Most of what a channel says is plain ASCII, which reads the same in both encodings.
    if (IsAscii(bytes)) {
        text.append(QLatin1StringView(bytes));
        return;
    }
    const qsizetype start = text.size();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    text.resize(start + utf8.requiredSpace(bytes.size()));
    QChar* end = utf8.appendToBuffer(text.data() + start, bytes);
    if (!utf8.hasError()) {
        text.truncate(end - text.constData());
        return;
    }
    // The UTF-8 attempt is overwritten: exactly one character per byte from start, with 0x80..0x9F
    // looked up in the table.
    text.resize(start + bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = quint8(bytes[i]);
        text[start + i] = QChar(b >= 0x80 && b < 0xA0 ? Cp1252High[b - 0x80] : char16_t(b));
    }
}

QByteArray EncodeTyped(const QString& text) { return text.toUtf8(); }

QByteArray EncodeEdited(const QString& text, const QByteArray& original) {
    return text == DecodeBytes(original) ? original : EncodeTyped(text);
}
