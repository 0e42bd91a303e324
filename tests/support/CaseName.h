#pragma once

#include <cctype>
#include <string>

// A case's description as a test name: what is not a letter or digit becomes "_".
inline std::string CaseName(std::string text) {
    for (char& c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return text;
}
