#pragma once

#include <QStringView>

#include <span>

// The moderation lists that the panel shows and changes, one row each: the name in its paths
// (/api/profiles/N/lists/NAME), the local commands that change the list, and the list itself.
struct ListKind {
    const char* name;
    // The "//" commands that add to and remove from it; none for a list that no command writes
    // (the safelist), which the panel changes and saves itself.
    const char* addCommand;
    const char* removeCommand;
    const char* fileName; // the profile's file of the list
    bool spaces;          // an entry may hold spaces
    bool level;           // an entry added carries an access level
};

std::span<const ListKind> ListKinds();
// The kind of that name, exactly; nullptr for none.
const ListKind* FindListKind(QStringView name);
