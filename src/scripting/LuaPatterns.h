#pragma once

#include <cstdint>

struct lua_State;

// string.find, string.match, string.gmatch and string.gsub with the patterns of Lua 5.4, counted
// against the calling script's instruction budget: the interpreter's own matcher runs without
// the count hook, and a pattern that backtracks over a long text would hold the thread for
// minutes. Each step of the matcher counts as an instruction. Installs them into the table
// "string" of the state (and so into the methods of strings).
void InstallCountedPatterns(lua_State* state);

// Counts the matcher's steps against the budget of the call running in the state, raising the
// budget's error when it is used up; the sandbox that owns the state defines it.
void ChargePatternSteps(lua_State* state, std::int64_t steps);
