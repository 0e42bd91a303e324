#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

struct lua_State;

// One Lua state that holds one script, and the limits it runs under: what it may allocate, and how
// many instructions one call may take (coroutines started by the call count towards it). Only the
// parts of the language that cannot reach outside the state are open: the base functions without
// dofile and loadfile, load of text only, string without dump, table, math, utf8, coroutine, and
// from os only time, date and clock. print writes through the printer given. Nothing runs with the
// count hook off: no finalizers (__gc), and xpcall calls its handler after the protected call.
class LuaSandbox {
public:
    static constexpr std::size_t DefaultMemoryCap = 8u << 20;
    static constexpr std::int64_t DefaultBudget = 1'000'000;

    using Printer = void (*)(void* context, const QString& text);

    LuaSandbox(std::size_t memoryCap = DefaultMemoryCap, std::int64_t budget = DefaultBudget);
    ~LuaSandbox();
    LuaSandbox(const LuaSandbox&) = delete;
    LuaSandbox& operator=(const LuaSandbox&) = delete;

    // Whether the state could be made at all (it cannot without memory).
    bool IsOpen() const { return m_state != nullptr; }
    lua_State* State() const { return m_state; }

    void SetPrinter(Printer printer, void* context);

    // Compiles a text chunk and leaves its function on the stack; false with the message otherwise.
    bool Load(const QByteArray& chunk, const QString& chunkName, QString* error);
    // Calls the function below its arguments with a fresh instruction budget, as lua_pcall does;
    // false with the message when it raised an error or passed a limit.
    bool Call(int arguments, int results, QString* error);

    // Counts work done outside the interpreter's instructions (a pattern's matching) against the
    // budget of the call that runs in the state; raises the budget's error when it is used up.
    static void Charge(lua_State* state, std::int64_t steps);

    std::size_t MemoryUsed() const { return m_used; }
    std::size_t MemoryCap() const { return m_cap; }
    // What the last failed call passed, if it passed a limit rather than raising an error.
    enum class Limit { None, Budget, Memory };
    Limit LastLimit() const { return m_limit; }

private:
    static void* Allocate(void* self, void* block, std::size_t oldSize, std::size_t newSize);
    static void CountHook(lua_State* state, struct lua_Debug* debug);
    static int Print(lua_State* state);
    static int LoadText(lua_State* state);
    static int CollectGarbage(lua_State* state);
    static int SetMetatable(lua_State* state);
    void OpenLibraries();

    lua_State* m_state = nullptr;
    std::size_t m_cap;
    std::size_t m_used = 0;
    std::int64_t m_budget;
    std::int64_t m_left = 0; // instructions left to the call running
    bool m_overBudget = false;
    Limit m_limit = Limit::None;
    Printer m_printer = nullptr;
    void* m_printerContext = nullptr;
};
