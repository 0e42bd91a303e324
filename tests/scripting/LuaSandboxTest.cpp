#include "scripting/LuaSandbox.h"

#include <lua.hpp>

#include <gtest/gtest.h>

namespace {

struct Outcome {
    bool done;
    LuaSandbox::Limit limit;
    QString text; // the error, or what the chunk returned as text
};

Outcome RunChunk(LuaSandbox& lua, const QByteArray& chunk) {
    QString error;
    if (!lua.Load(chunk, QStringLiteral("test.lua"), &error))
        return {false, lua.LastLimit(), error};
    if (!lua.Call(0, 1, &error))
        return {false, lua.LastLimit(), error};
    const char* text = lua_tostring(lua.State(), -1);
    Outcome outcome{true, LuaSandbox::Limit::None, text ? QString::fromUtf8(text) : QStringLiteral("nil")};
    lua_pop(lua.State(), 1);
    return outcome;
}

} // namespace

// Nothing in the sandbox reaches a file, a process, the environment or the interpreter's insides.
TEST(LuaSandbox, NothingReachesOutside) {
    LuaSandbox lua;
    ASSERT_TRUE(lua.IsOpen());
    const struct {
        const char* chunk;
        const char* shown; // what it returns, as text
    } cases[] = {
        {"return type(io)", "nil"},
        {"return type(debug)", "nil"},
        {"return type(package)", "nil"},
        {"return type(require)", "nil"},
        {"return type(dofile)", "nil"},
        {"return type(loadfile)", "nil"},
        {"return type(os.execute)", "nil"},
        {"return type(os.getenv)", "nil"},
        {"return type(os.remove)", "nil"},
        {"return type(os.exit)", "nil"},
        {"return type(string.dump)", "nil"},
        {"return type(os.time()) .. type(os.clock()) .. type(os.date())", "numbernumberstring"},
        {"return tostring(collectgarbage('count') > 0)", "true"},
        {"return tostring(pcall(collectgarbage, 'collect'))", "false"},
        // A binary chunk could break the interpreter: load takes text only, whatever mode it is given.
        {"return tostring(load('\\27Lua\\84\\0', 'x', 'b'))", "nil"},
        {"return tostring(select(2, load('\\27Lua', 'x', 'bt')))", "attempt to load a binary chunk (mode is 't')"},
        {"return load('return 1 + 1')()", "2"},
        {"return select(2, xpcall(error, function(e) return 'handled ' .. e end, 'oops'))", "handled oops"},
        {"return tostring(pcall(setmetatable, {}, {__gc = print}))", "false"},
        {"return string.format('%d', #string.rep('a', 10))", "10"},
        {"local co = coroutine.wrap(function() coroutine.yield(7) end) return co()", "7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunk);
        const Outcome outcome = RunChunk(lua, c.chunk);
        EXPECT_TRUE(outcome.done) << outcome.text.toStdString();
        EXPECT_EQ(outcome.text, QLatin1String(c.shown));
    }
}

// Each limit stops the call that passes it, whatever the script does to go on, and the next call
// starts afresh.
TEST(LuaSandbox, LimitsStopTheCallThatPassesThem) {
    const struct {
        const char* name;
        const char* chunk;
        LuaSandbox::Limit limit;
    } cases[] = {
        {"an endless loop", "while true do end", LuaSandbox::Limit::Budget},
        {"a loop inside a coroutine", "coroutine.wrap(function() while true do end end)()", LuaSandbox::Limit::Budget},
        {"a loop that catches its errors", "while true do pcall(function() while true do end end) end",
         LuaSandbox::Limit::Budget},
        {"an error handler that loops", "xpcall(function() error('x') end, function() while true do end end) while true do end",
         LuaSandbox::Limit::Budget},
        {"a table that grows without end", "local t = {} local i = 0 while true do i = i + 1 t[i] = i end",
         LuaSandbox::Limit::Memory},
        {"a string of a gigabyte", "local s = string.rep('x', 1 << 30)", LuaSandbox::Limit::Memory},
        {"strings that double", "local s = 'x' while true do s = s .. s end", LuaSandbox::Limit::Memory},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LuaSandbox lua;
        const Outcome outcome = RunChunk(lua, c.chunk);
        EXPECT_FALSE(outcome.done);
        EXPECT_EQ(outcome.limit, c.limit) << outcome.text.toStdString();
        EXPECT_LE(lua.MemoryUsed(), lua.MemoryCap());
        const Outcome next = RunChunk(lua, "local n = 0 for i = 1, 100000 do n = n + i end return n");
        EXPECT_TRUE(next.done) << next.text.toStdString();
        EXPECT_EQ(next.text, "5000050000");
    }
}
