#pragma once

#include <QString>

class LuaSandbox;

// A script's table bot.store as a file: JSON of its strings, numbers, booleans and nested tables
// (at most 32 deep); what else it holds is left out. Strings are bytes, each written as the
// character of the same number. Keys that are numbers are written "#<number>", string keys that
// start with "#" get another one. The file is written whole and then put in place.

// Reads the file into bot.store (botTable: the registry reference of the table bot); a missing
// file leaves the store empty. False with the reason when the file cannot be used.
bool ReadStore(LuaSandbox& lua, int botTable, const QString& path, QString* error);

enum class StoreWrite { Written, Unchanged, TooLarge, Failed };
// Writes bot.store unless its text would pass maxBytes or is the text last written, whose digest
// lastWritten holds (and is given the new one). An empty store without a file stays so.
StoreWrite WriteStore(LuaSandbox& lua, int botTable, const QString& path, qint64 maxBytes, QByteArray* lastWritten,
                      QString* error);
