#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The per-profile list files: one entry per line, 8-bit text, lines ending in CR LF.

using TextList = QList<QByteArray>;

// The list files of a profile folder.
namespace ListFileName {
inline constexpr char Database[] = "Database.txt";
inline constexpr char Locked[] = "Locked.txt";
inline constexpr char TagBan[] = "TagBan.txt";
inline constexpr char Banned[] = "Banned.txt";
inline constexpr char Phraseban[] = "Phraseban.txt";
inline constexpr char Safelist[] = "Safelist.txt";
inline constexpr char Binded[] = "Binded.txt";
inline constexpr char TempBans[] = "TempBans.txt";
} // namespace ListFileName

// Writes each entry followed by CR LF, replacing the file atomically. CR and LF inside an entry
// become spaces so that each entry stays one line. On failure (a missing folder, any write
// error) returns false, puts the path and the system's error text in *error, and leaves any old
// file as it was.
bool SaveList(const QString& path, const TextList& list, QString* error = nullptr);

// Empties the list, then adds each non-empty line of the file in order. Lines end at LF; one CR
// before the LF is dropped. Blanks are kept. A missing or unreadable file gives an empty list.
void LoadList(TextList& list, const QString& path);

// Whether a list is one that bound profiles share (Database, Locked, TagBan, Phraseban, Banned).
bool IsBindableList(const char* fileName);

// Writes the list to Profiles/<entry>/<fileName> for each profile name in bound, first to last;
// entries are lower-cased as profile names are. Stops at and reports the first failure: an entry
// that is not a valid profile name, or a save that fails (a missing profile folder is not
// created). fileName must satisfy IsBindableList.
bool SaveToBinded(const QString& programFolder, const QStringList& bound, const char* fileName,
                  const TextList& list, QString* error = nullptr);
