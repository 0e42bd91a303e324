/*
 * Checks a typed JSON value character by character, then encodes it and checks its length in
 * bytes.
 */
#include "web/TypedText.h"

#include "bot/text/TextCodec.h"

std::optional<QByteArray> TypedLine(const QJsonValue& value, bool spaces, qsizetype maxBytes) {
    const QString text = value.toString();
    // A value that is not a string gives an empty string here, so it is refused like blank text.
    if (text.trimmed().isEmpty())
        return std::nullopt;
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator || (!spaces && c.isSpace()))
            return std::nullopt;
    QByteArray bytes = EncodeTyped(text);
    // Checked after encoding because the limit is in bytes, not characters.
    if (bytes.size() > maxBytes)
        return std::nullopt;
    return bytes;
}
