#include "web/ListKinds.h"

#include "bot/BotSlot.h"
#include "profiles/ListFile.h"

#include <QLatin1String>

namespace {

constexpr ListKind Kinds[] = {
    {"users", "setuser", "deluser", ListFileName::Database, false, true,
     [](BotSlot& s) -> ModerationList& { return s.userDatabase; }},
    {"banned", "permban", "permdel", ListFileName::Banned, false, false,
     [](BotSlot& s) -> ModerationList& { return s.bannedNames; }},
    {"tags", "tagban", "tagdel", ListFileName::TagBan, false, false,
     [](BotSlot& s) -> ModerationList& { return s.tagBans; }},
    {"phrases", "phraseban", "phrasedel", ListFileName::Phraseban, true, false,
     [](BotSlot& s) -> ModerationList& { return s.phraseBans; }},
    {"locked", "lock", "dellock", ListFileName::Locked, false, false,
     [](BotSlot& s) -> ModerationList& { return s.lockedNames; }},
    {"safelist", nullptr, nullptr, ListFileName::Safelist, false, false,
     [](BotSlot& s) -> ModerationList& { return s.safelist; }},
};

} // namespace

std::span<const ListKind> ListKinds() {
    return Kinds;
}

const ListKind* FindListKind(QStringView name) {
    for (const ListKind& kind : Kinds)
        if (name == QLatin1String(kind.name))
            return &kind;
    return nullptr;
}
