/*
 * Resolves typed "Key" or "Section/Key" text to an entry of SettingsKeys, comparing with ASCII
 * case folded.
 */
#include "profiles/SettingsKeys.h"

#include "profiles/AsciiFold.h"

#include <string_view>

const SettingsKey* FindSettingsKey(QByteArrayView typed) {
    const std::string_view text(typed.data(), size_t(typed.size()));
    // Splits at the first "/". With no section, any section matches and the first key in table
    // order wins. "settings/trigger" finds Settings/Trigger; "Login/Trigger" finds nothing.
    const size_t slash = text.find('/');
    const std::string_view section = slash == text.npos ? std::string_view() : text.substr(0, slash);
    const std::string_view name = slash == text.npos ? text : text.substr(slash + 1);
    for (const SettingsKey& key : SettingsKeys)
        if (SameFoldingAscii(name, key.name) &&
            (slash == text.npos || SameFoldingAscii(section, key.section)))
            return &key;
    return nullptr;
}
