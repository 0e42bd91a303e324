#pragma once

#include <span>

class Command;

// One in-channel command: its word, the access level it asks for, how it is typed and what it
// does. The user guide (README.txt) lists the same names, levels and syntax.
struct CommandEntry {
    const char* name;
    int minimum;
    const char* syntax;
    const char* description;
    void (*run)(Command&);
};

// Every command, in the order the words are tested: the first equal one runs.
std::span<const CommandEntry> CommandTable();
