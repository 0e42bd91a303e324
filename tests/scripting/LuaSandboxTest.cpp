/*
 * Tests LuaSandbox: which globals it hides, which limits stop a call, and whether its string
 * pattern functions answer as stock Lua's do. RunChunk loads a chunk, calls it for one result and
 * puts either the result or the error, with LastLimit, into an Outcome. Results runs a chunk
 * directly on a lua_State, so one chunk can run on a plain luaL_newstate interpreter and on the
 * sandbox's state and the two texts can be compared. The limit tests use a fresh sandbox for each
 * case, then run a sum on that same sandbox to show the next call starts over.
 */
#include "scripting/LuaSandbox.h"

#include <lua.hpp>

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// done is false when either Load or Call failed. On success, limit is set to None and text holds
// the returned value.
struct Outcome {
    bool done;
    LuaSandbox::Limit limit;
    QString text; // the error, or what the chunk returned as text
};

Outcome RunChunk(LuaSandbox& lua, const QByteArray& chunk) {
    QString error;
    // A chunk that does not load never reaches Call. The limit reported is whatever the sandbox
    // records after the failed load.
    if (!lua.Load(chunk, QStringLiteral("test.lua"), &error))
        return {false, lua.LastLimit(), error};
    if (!lua.Call(0, 1, &error))
        return {false, lua.LastLimit(), error};
    // lua_tostring returns null for anything but a string or number, which is shown as "nil". For
    // this reason the cases wrap booleans in tostring.
    const char* text = lua_tostring(lua.State(), -1);
    Outcome outcome{true, LuaSandbox::Limit::None, text ? QString::fromUtf8(text) : QStringLiteral("nil")};
    // Popping the one result returns the stack to its height before the call, so later chunks can
    // run on the same sandbox.
    lua_pop(lua.State(), 1);
    return outcome;
}

} // namespace

// Nothing in the sandbox reaches a file, a process, the environment or the interpreter's insides.
TEST(LuaSandbox, NothingReachesOutside) {
    LuaSandbox lua;
    ASSERT_TRUE(lua.IsOpen());
    // Every case runs in the one sandbox created above. collectgarbage('count') must work while
    // 'collect' must fail under pcall.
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
        // The text is printed on failure, so an unexpected error message shows up in the test
        // output.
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
        // A fresh sandbox for each case keeps memory left over from one runaway case from
        // affecting the next.
        LuaSandbox lua;
        const Outcome outcome = RunChunk(lua, c.chunk);
        EXPECT_FALSE(outcome.done);
        EXPECT_EQ(outcome.limit, c.limit) << outcome.text.toStdString();
        // Even after the memory limit is hit, the memory in use must not be above the cap.
        EXPECT_LE(lua.MemoryUsed(), lua.MemoryCap());
        // The sum of 1 to 100000 is 100000 * 100001 / 2 = 5000050000. Its 100000 iterations must
        // complete, so the budget has to start over for this call.
        const Outcome next = RunChunk(lua, "local n = 0 for i = 1, 100000 do n = n + i end return n");
        EXPECT_TRUE(next.done) << next.text.toStdString();
        EXPECT_EQ(next.text, "5000050000");
    }
}

namespace {

// What a chunk returns, every value as text and joined by "|", or the error.
QString Results(lua_State* L, const QByteArray& chunk) {
    // The starting top is recorded so the stack is put back to this height on both the error path
    // and the success path.
    const int top = lua_gettop(L);
    // Mode "t" refuses binary chunks, as the sandbox's load does. LUA_MULTRET keeps every value
    // the chunk returns.
    if (luaL_loadbufferx(L, chunk.constData(), size_t(chunk.size()), "=test", "t") != LUA_OK ||
        lua_pcall(L, 0, LUA_MULTRET, 0) != LUA_OK) {
        // A failed load or pcall leaves its error message on top of the stack.
        const QString error = QStringLiteral("error: ") + QString::fromUtf8(lua_tostring(L, -1));
        lua_settop(L, top);
        return error;
    }
    QStringList values;
    const int end = lua_gettop(L);
    // The chunk's results sit at stack indexes top + 1 through end.
    for (int i = top + 1; i <= end; ++i) {
        // luaL_tolstring pushes a text copy, honouring __tostring. Popping that copy leaves the
        // results where they were, so the indexes stay valid.
        values << QString::fromUtf8(luaL_tolstring(L, i, nullptr));
        lua_pop(L, 1);
    }
    lua_settop(L, top);
    return values.join('|');
}

} // namespace

// The sandbox's find, match, gmatch and gsub answer as the interpreter's own do, errors included.
TEST(LuaSandbox, PatternsAnswerAsTheInterpretersOwn) {
    // The reference interpreter has every standard library open, so its pattern functions are the
    // unmodified ones.
    lua_State* plain = luaL_newstate();
    luaL_openlibs(plain);
    LuaSandbox lua;
    const char* cases[] = {
        "return ('hello world'):find('o w')",
        "return ('hello world'):find('o', 6)",
        "return ('hello world'):find('l+')",
        "return ('hello world'):find('(h)(e)')",
        "return ('hello'):find('')",
        "return ('hello'):find('', 10)",
        "return ('hello'):find('l', -2)",
        "return ('a.b'):find('.', 1, true)",
        "return ('x^y'):find('^y')",
        "return ('!seen bob'):match('^!(%S+)%s+(%S+)')",
        "return ('key = value'):match('^(%w+)%s*=%s*(%w+)$')",
        "return ('  trim  '):match('^%s*(.-)%s*$')",
        "return ('THE (quick) fox'):find('%((%a+)%)')",
        "return ('f(a(b)c)d'):match('%b()')",
        "return ('THE (quick) fox'):gsub('%f[%a]%a+', 'W')",
        "return ('hello world'):gsub('o', '0', 1)",
        "return ('hello world'):gsub('(%w+)', '<%1>')",
        "return ('hello world'):gsub('%w+', '%0 %0')",
        "return ('abc'):gsub('', '-')",
        "return ('hello'):gsub('l', {l = 'L'})",
        "return ('hello'):gsub('(l)', function(c) return c:upper() end)",
        "return ('$name is $age'):gsub('%$(%w+)', {name = 'bob', age = 42})",
        "return ('abc'):gsub('%w', '%2')",
        "return ('abc'):gsub('%w', '%')",
        "return ('abc'):gsub('(%w)', function() return {} end)",
        "return ('hello'):match('()ll()')",
        "return ('aaa'):match('(a*(.)%2)')",
        "return ('[x]'):match('[]x[]+')",
        "return ('a-b'):match('[a%-]+')",
        "return ('A1b2'):gsub('[^%d]', '')",
        "return ('x'):match('%')",
        "return ('x'):match('[a')",
        "return ('x'):match('(()')",
        "return ('x'):match('%1')",
        "return ('x'):match('%f')",
        "return ('abab'):gsub('^ab', 'X')",
        "local t = {} for k, v in ('a=1, b=2'):gmatch('(%w+)=(%w+)') do t[#t + 1] = k .. v end return table.concat(t, ',')",
        "local t = {} for w in ('one two  three'):gmatch('%a+') do t[#t + 1] = w end return table.concat(t, ',')",
        "local t = {} for w in ('abc'):gmatch('') do t[#t + 1] = '.' end return #t",
        "local t = {} for w in ('hello'):gmatch('l', 4) do t[#t + 1] = w end return #t",
        "return ('\\0a\\0'):find('a\\0')",
        "return ('caf\\195\\169'):match('[\\128-\\255]+')",
        "return string.find('1.5', '%d%.%d')",
        "return ('x'):rep(3):gsub('x', '%%')",
    };
    for (const char* chunk : cases) {
        SCOPED_TRACE(chunk);
        // The expected text is computed first on the plain state and includes error messages, so
        // failing patterns must fail with the same wording.
        const QString expected = Results(plain, chunk);
        EXPECT_EQ(Results(lua.State(), chunk), expected);
    }
    // lua_close is skipped if the test ends early, but EXPECT_EQ never ends it.
    lua_close(plain);
}

// A pattern that backtracks over a long text stops at the budget, as a loop does.
TEST(LuaSandbox, APatternThatBacktracksIsStoppedByTheBudget) {
    // The last case uses a plain find with no pattern, over a text of 1 << 20 bytes, and still
    // expects the budget to stop it.
    const char* cases[] = {
        "return string.rep('a', 5000):find('.-.-.-.-.-b')",
        "return string.rep('a', 5000):match('(a*)*b')",
        "return select(2, string.rep('a', 3000):gsub('a*a*a*b', ''))",
        "for w in string.rep('a', 3000):gmatch('a-a-a-b') do end",
        "return string.rep('a', 1 << 20):find(string.rep('a', 1000) .. 'b', 1, true)",
    };
    for (const char* chunk : cases) {
        SCOPED_TRACE(chunk);
        // Each case gets its own sandbox, so a budget used up in one case does not carry into the
        // next.
        LuaSandbox lua;
        const Outcome outcome = RunChunk(lua, chunk);
        EXPECT_FALSE(outcome.done);
        EXPECT_EQ(outcome.limit, LuaSandbox::Limit::Budget) << outcome.text.toStdString();
    }
}
