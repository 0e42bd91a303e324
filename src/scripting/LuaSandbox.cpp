#include "scripting/LuaSandbox.h"

#include "scripting/LuaPatterns.h"

#include <lua.hpp>

#include <QByteArray>

#include <cstdlib>
#include <cstring>

namespace {

// Instructions between two looks at the budget: often enough to stop a loop within a few
// microseconds of its budget, rarely enough to cost nothing measurable.
constexpr int HookStep = 1000;

LuaSandbox* SandboxOf(lua_State* state) {
    // Every thread of the state starts with a copy of the main thread's extra space.
    return *static_cast<LuaSandbox**>(lua_getextraspace(state));
}

} // namespace

LuaSandbox::LuaSandbox(std::size_t memoryCap, std::int64_t budget) : m_cap(memoryCap), m_budget(budget) {
    m_state = lua_newstate(&LuaSandbox::Allocate, this);
    if (!m_state)
        return;
    *static_cast<LuaSandbox**>(lua_getextraspace(m_state)) = this;
    // Each event hands a script a table that is garbage soon after: the generational collector
    // takes such young objects cheaply.
    lua_gc(m_state, LUA_GCGEN, 0, 0);
    lua_sethook(m_state, &LuaSandbox::CountHook, LUA_MASKCOUNT, HookStep);
    // Opening the libraries is a call like any other: a cap too small for them leaves no state.
    m_left = m_budget;
    lua_pushcfunction(m_state, [](lua_State* state) {
        SandboxOf(state)->OpenLibraries();
        return 0;
    });
    if (lua_pcall(m_state, 0, 0, 0) != LUA_OK) {
        lua_close(m_state);
        m_state = nullptr;
    }
}

LuaSandbox::~LuaSandbox() {
    if (m_state)
        lua_close(m_state);
}

void LuaSandbox::SetPrinter(Printer printer, void* context) {
    m_printer = printer;
    m_printerContext = context;
}

void* LuaSandbox::Allocate(void* self, void* block, std::size_t oldSize, std::size_t newSize) {
    auto* sandbox = static_cast<LuaSandbox*>(self);
    // Without a block, oldSize tells the kind of object, not a size.
    const std::size_t had = block ? oldSize : 0;
    if (newSize == 0) {
        std::free(block);
        sandbox->m_used -= had;
        return nullptr;
    }
    if (newSize > had && sandbox->m_used - had + newSize > sandbox->m_cap)
        return nullptr; // Lua collects garbage, tries again, then raises a memory error
    void* grown = std::realloc(block, newSize);
    if (grown)
        sandbox->m_used = sandbox->m_used - had + newSize;
    return grown;
}

void LuaSandbox::CountHook(lua_State* state, lua_Debug*) {
    Charge(state, lua_gethookcount(state));
    // A coroutine stopped by an earlier call's budget counts at the usual pace again.
    if (lua_gethookcount(state) != HookStep)
        lua_sethook(state, &LuaSandbox::CountHook, LUA_MASKCOUNT, HookStep);
}

void LuaSandbox::Charge(lua_State* state, std::int64_t steps) {
    LuaSandbox* sandbox = SandboxOf(state);
    sandbox->m_left -= steps;
    if (sandbox->m_left <= 0 || sandbox->m_overBudget) {
        // From now on every instruction fails, so that no pcall in the script can go on looping.
        sandbox->m_overBudget = true;
        if (lua_gethookcount(state) != 1)
            lua_sethook(state, &LuaSandbox::CountHook, LUA_MASKCOUNT, 1);
        luaL_error(state, "used up its instruction budget");
    }
}

void ChargePatternSteps(lua_State* state, std::int64_t steps) { LuaSandbox::Charge(state, steps); }

int LuaSandbox::Print(lua_State* state) {
    LuaSandbox* sandbox = SandboxOf(state);
    const int count = lua_gettop(state);
    luaL_Buffer buffer;
    luaL_buffinit(state, &buffer);
    for (int i = 1; i <= count; ++i) {
        if (i > 1)
            luaL_addchar(&buffer, '\t');
        luaL_tolstring(state, i, nullptr);
        luaL_addvalue(&buffer);
    }
    luaL_pushresult(&buffer);
    std::size_t length = 0;
    const char* text = lua_tolstring(state, -1, &length);
    if (sandbox->m_printer)
        sandbox->m_printer(sandbox->m_printerContext, QString::fromUtf8(text, qsizetype(length)));
    return 0;
}

int LuaSandbox::LoadText(lua_State* state) {
    // The base library's load, always with mode "t": a binary chunk could break the interpreter.
    const bool withEnvironment = lua_gettop(state) >= 4;
    lua_settop(state, 4);
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_pushvalue(state, 1);
    lua_pushvalue(state, 2);
    lua_pushliteral(state, "t");
    if (withEnvironment)
        lua_pushvalue(state, 4);
    lua_call(state, withEnvironment ? 4 : 3, LUA_MULTRET);
    return lua_gettop(state) - 4;
}

int LuaSandbox::SetMetatable(lua_State* state) {
    // Finalizers run with the count hook off: a __gc that loops would never be stopped.
    if (lua_type(state, 2) == LUA_TTABLE) {
        lua_pushliteral(state, "__gc");
        const bool finalizer = lua_rawget(state, 2) != LUA_TNIL;
        lua_pop(state, 1);
        if (finalizer)
            return luaL_error(state, "setmetatable: __gc is not available to scripts");
    }
    lua_settop(state, 2);
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, 2, 1);
    return 1;
}

int LuaSandbox::CollectGarbage(lua_State* state) {
    const char* option = luaL_optstring(state, 1, "collect");
    if (std::strcmp(option, "count") != 0)
        return luaL_error(state, "collectgarbage: only \"count\" is available");
    lua_pushnumber(state, lua_Number(SandboxOf(state)->m_used) / 1024);
    return 1;
}

void LuaSandbox::OpenLibraries() {
    lua_State* L = m_state;
    luaL_requiref(L, LUA_GNAME, luaopen_base, 1);
    lua_pop(L, 1);
    for (const char* gone : {"dofile", "loadfile"}) {
        lua_pushnil(L);
        lua_setglobal(L, gone);
    }
    lua_getglobal(L, "load");
    lua_pushcclosure(L, &LuaSandbox::LoadText, 1);
    lua_setglobal(L, "load");
    lua_getglobal(L, "setmetatable");
    lua_pushcclosure(L, &LuaSandbox::SetMetatable, 1);
    lua_setglobal(L, "setmetatable");
    lua_pushcfunction(L, &LuaSandbox::CollectGarbage);
    lua_setglobal(L, "collectgarbage");
    // An error raised by the count hook reaches a message handler with the hook off, so xpcall
    // calls its handler after the protected call instead; scripts have no debug library that
    // would need the stack of the error.
    static const char XPCall[] = "local pcall = pcall\n"
                                 "return function(f, handler, ...)\n"
                                 "  local function after(ok, ...)\n"
                                 "    if ok then return true, ... end\n"
                                 "    return false, (handler((...)))\n"
                                 "  end\n"
                                 "  return after(pcall(f, ...))\n"
                                 "end\n";
    if (luaL_loadbufferx(L, XPCall, sizeof XPCall - 1, "=xpcall", "t") != LUA_OK)
        lua_error(L);
    lua_call(L, 0, 1);
    lua_setglobal(L, "xpcall");
    lua_pushcfunction(L, &LuaSandbox::Print);
    lua_setglobal(L, "print");

    const struct {
        const char* name;
        lua_CFunction open;
    } libraries[] = {{LUA_STRLIBNAME, luaopen_string}, {LUA_TABLIBNAME, luaopen_table},
                     {LUA_MATHLIBNAME, luaopen_math},  {LUA_UTF8LIBNAME, luaopen_utf8},
                     {LUA_COLIBNAME, luaopen_coroutine}};
    for (const auto& library : libraries) {
        luaL_requiref(L, library.name, library.open, 1);
        lua_pop(L, 1);
    }
    lua_getglobal(L, LUA_STRLIBNAME);
    lua_pushnil(L);
    lua_setfield(L, -2, "dump");
    lua_pop(L, 1);
    InstallCountedPatterns(L);

    // os: the clock and the calendar, nothing that touches files, processes or the environment.
    luaL_requiref(L, LUA_OSLIBNAME, luaopen_os, 0);
    lua_createtable(L, 0, 3);
    for (const char* kept : {"time", "date", "clock"}) {
        lua_getfield(L, -2, kept);
        lua_setfield(L, -2, kept);
    }
    lua_setglobal(L, LUA_OSLIBNAME);
    lua_pop(L, 1);
}

bool LuaSandbox::Load(const QByteArray& chunk, const QString& chunkName, QString* error) {
    m_limit = Limit::None;
    const QByteArray name = '=' + chunkName.toUtf8();
    const int status = luaL_loadbufferx(m_state, chunk.constData(), std::size_t(chunk.size()), name.constData(), "t");
    if (status == LUA_OK)
        return true;
    if (status == LUA_ERRMEM)
        m_limit = Limit::Memory;
    if (error)
        *error = m_limit == Limit::Memory ? QStringLiteral("passed its memory cap")
                                          : QString::fromUtf8(lua_tostring(m_state, -1));
    lua_pop(m_state, 1);
    return false;
}

bool LuaSandbox::Call(int arguments, int results, QString* error) {
    m_left = m_budget;
    m_overBudget = false;
    m_limit = Limit::None;
    const int status = lua_pcall(m_state, arguments, results, 0);
    if (status == LUA_OK)
        return true;
    if (m_overBudget)
        m_limit = Limit::Budget;
    else if (status == LUA_ERRMEM)
        m_limit = Limit::Memory;
    if (error) {
        if (m_limit == Limit::Budget)
            *error = QStringLiteral("used up its instruction budget (%1 instructions a call)").arg(m_budget);
        else if (m_limit == Limit::Memory)
            *error = QStringLiteral("passed its memory cap (%1 MiB)").arg(double(m_cap) / (1 << 20));
        else if (const char* text = lua_tostring(m_state, -1))
            *error = QString::fromUtf8(text);
        else
            *error = QStringLiteral("raised an error that is not a text");
    }
    lua_pop(m_state, 1);
    // What ran over its budget left its threads counting every instruction; the next call starts clean.
    m_overBudget = false;
    return false;
}
