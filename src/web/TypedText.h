#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <optional>

// Text typed into the panel that becomes part of a command line or a settings value.

// An entry typed into a list, or a name, is at most this long.
inline constexpr qsizetype MaxTypedEntryBytes = 256;

// The text as bytes when it is one line without control characters, not blank, within maxBytes,
// and, unless spaces are allowed, one word: a command line cannot split it or gain a line.
std::optional<QByteArray> TypedLine(const QJsonValue& value, bool spaces, qsizetype maxBytes);

