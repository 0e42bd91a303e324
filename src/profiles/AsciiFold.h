#pragma once

#include <string_view>

// Names, settings keys, command words and list entries are compared without regard to the case of
// ASCII letters only: a byte above 127 is whatever the sender's code page made it.
constexpr char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; }

// Equal but for the case of ASCII letters.
constexpr bool SameFoldingAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    return true;
}
