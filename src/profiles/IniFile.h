#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// Windows-style settings file: "[Section]" lines and "key=value" lines, 8-bit text. Lines end in
// CR LF, LF or a lone CR; a leading UTF-8 byte order mark is skipped when reading and kept when
// writing. Values are bytes, kept as stored.
// Section and key names match case-insensitively (ASCII letters only); surrounding blanks
// (spaces, tabs) around names and values are ignored. Lines before the first section belong to
// no section. When a section or key appears twice, the first one counts.

// The most of a value that is read.
inline constexpr qsizetype MaxIniValueBytes = 127;

// The value of key in section, blanks trimmed and cut to its first 127 bytes (fewer when the cut
// would split a UTF-8 character); empty when the file, the section or the key is missing.
QByteArray ReadIniValue(const QByteArray& section, const QByteArray& key, const QString& file);

// Every value of a file's contents, as ReadIniValue reads each: by section and key name, both
// lower-cased (ASCII letters), first copies only.
using IniValues = QHash<QByteArray, QHash<QByteArray, QByteArray>>;
IniValues ParseIniValues(const QByteArray& data);
// A value out of parsed contents; empty when missing.
QByteArray IniValue(const IniValues& values, const QByteArray& section, const QByteArray& key);

// Stores key=value in section, editing only that line (or adding it at the end of its section,
// or adding the section at the end of the file). Every other line is kept byte for byte; lines
// written end in CR LF. An existing key keeps its name as spelled in the file.
// A missing file is created, readable and writable by its owner only; a missing folder is not.
// CR, LF and NUL in the value become spaces, so a value can never add lines, keys or sections.
// Returns false, writing nothing, for an empty section or key name, a name containing "]", "=",
// CR, LF or NUL, a key name beginning with "[", or when the file cannot be read or written.
bool WriteIniValue(const QByteArray& section, const QByteArray& key, const QByteArray& value,
                   const QString& file);

// How many times this program has set about writing a settings file. A reader that does not look
// at the file before every read learns from a change of this count that its own program may have
// written it.
quint64 IniWriteCount();
