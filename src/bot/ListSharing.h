#pragma once

#include "profiles/ListFile.h"

#include <QString>

// Where a slot's lists live when they are not only its profile's files: a list set that profiles
// on many machines share. The host asks it where to read and write a list and tells it of every
// list saved; without one, every slot keeps its profile's files.
class ListSharing {
public:
    virtual ~ListSharing() = default;
    // Reads the slot's setting: from now on its lists are a set's, or its files again.
    virtual void Attach(int slot) = 0;
    // The file a slot's list of that name is kept in while it is on a set; empty otherwise.
    virtual QString ListPath(int slot, const char* fileName) const = 0;
    // A list of the slot was changed and saved there: the set hears of it.
    virtual void ListSaved(int slot, const char* fileName, const TextList& lines) = 0;
    // The set's name, empty for a slot on its files.
    virtual QString SetOf(int slot) const = 0;
    // Where the slot's lists are and whether the set is reachable, as one line.
    virtual QString Describe(int slot) const = 0;
};
