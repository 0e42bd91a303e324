/*
 * The fixed table of list kinds the panel knows, with lookup by exact name. Returned pointers
 * refer to static entries and stay valid for the whole run.
 */
#include "web/ListKinds.h"

#include "profiles/ListFile.h"

#include <QLatin1String>

namespace {

// Of these kinds, only users carries a level and only phrases allows spaces.
constexpr ListKind Kinds[] = {
    {"users", "setuser", "deluser", ListFileName::Database, false, true},
    {"banned", "permban", "permdel", ListFileName::Banned, false, false},
    {"tags", "tagban", "tagdel", ListFileName::TagBan, false, false},
    {"phrases", "phraseban", "phrasedel", ListFileName::Phraseban, true, false},
    {"locked", "lock", "dellock", ListFileName::Locked, false, false},
    {"safelist", nullptr, nullptr, ListFileName::Safelist, false, false},
};

} // namespace

std::span<const ListKind> ListKinds() {
    return Kinds;
}

// Case-sensitive linear search, so "Users" finds nothing.
const ListKind* FindListKind(QStringView name) {
    for (const ListKind& kind : Kinds)
        if (name == QLatin1String(kind.name))
            return &kind;
    return nullptr;
}
