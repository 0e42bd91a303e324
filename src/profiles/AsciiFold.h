#pragma once

// Names, settings keys, command words and list entries are compared without regard to the case of
// ASCII letters only: a byte above 127 is whatever the sender's code page made it.
constexpr char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; }
