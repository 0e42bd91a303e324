#include "scripting/LuaSandbox.h"
#include "scripting/ScriptStore.h"

#include <lua.hpp>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A state with a table "bot" in the registry, as a script has, and a chunk's way to reach it.
struct StoreState {
    StoreState() {
        lua_State* L = lua.State();
        lua_newtable(L);
        lua_newtable(L);
        lua_setfield(L, -2, "store");
        lua_pushvalue(L, -1);
        lua_setglobal(L, "bot");
        botTable = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    QString Run(const QByteArray& chunk) {
        QString error;
        if (!lua.Load(chunk, QStringLiteral("test"), &error) || !lua.Call(0, 1, &error))
            return QStringLiteral("error: ") + error;
        const char* text = lua_tostring(lua.State(), -1);
        const QString result = text ? QString::fromUtf8(text) : QStringLiteral("nil");
        lua_pop(lua.State(), 1);
        return result;
    }
    LuaSandbox lua;
    int botTable = 0;
};

} // namespace

// What a store holds comes back as it was, keys of every kind included; what it cannot hold is
// left out; the same data is not written twice; a store over its cap is not written.
TEST(ScriptStore, KeepsItsDataAcrossAWriteAndARead) {
    QTemporaryDir dir;
    const QString path = dir.filePath("s.store");
    StoreState first;
    first.Run(R"lua(
local s = bot.store
s.name = "caf\195\169 \0 \"quoted\""
s["#tag"] = "hash key"
s[7] = "seven"
s[2.5] = "two and a half"
s.list = {1, 2, "three", {deep = true}}
s.big = 9007199254740991
s.pi = 3.25
s.yes, s.no = true, false
s.skipped = function() end
)lua");
    QByteArray digest;
    QString error;
    ASSERT_EQ(WriteStore(first.lua, first.botTable, path, 1 << 20, &digest, &error), StoreWrite::Written) << error.toStdString();
    const QDateTime written = QFileInfo(path).lastModified();
    EXPECT_EQ(WriteStore(first.lua, first.botTable, path, 1 << 20, &digest, &error), StoreWrite::Unchanged);
    EXPECT_EQ(QFileInfo(path).lastModified(), written);

    StoreState second;
    ASSERT_TRUE(ReadStore(second.lua, second.botTable, path, &error)) << error.toStdString();
    const struct {
        const char* expression;
        const char* value;
    } cases[] = {
        {"tostring(bot.store.name == 'caf\\195\\169 \\0 \"quoted\"')", "true"},
        {"bot.store['#tag']", "hash key"},
        {"bot.store[7]", "seven"},
        {"bot.store[2.5]", "two and a half"},
        {"#bot.store.list .. bot.store.list[3] .. tostring(bot.store.list[4].deep)", "4threetrue"},
        {"math.type(bot.store.big) .. bot.store.big", "integer9007199254740991"},
        {"bot.store.pi", "3.25"},
        {"tostring(bot.store.yes) .. tostring(bot.store.no)", "truefalse"},
        {"tostring(bot.store.skipped)", "nil"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(second.Run(QByteArray("return ") + c.expression), QLatin1String(c.value)) << c.expression;

    second.Run("bot.store.filler = string.rep('x', 2000)");
    EXPECT_EQ(WriteStore(second.lua, second.botTable, path, 1000, &digest, &error), StoreWrite::TooLarge);
    EXPECT_EQ(QFileInfo(path).lastModified(), written) << "the file stays as it was";
}

// A file that is no store leaves the store empty and says why; a missing one is no error.
TEST(ScriptStore, ABrokenFileLeavesTheStoreEmpty) {
    QTemporaryDir dir;
    StoreState state;
    QString error;
    EXPECT_TRUE(ReadStore(state.lua, state.botTable, dir.filePath("none.store"), &error));
    QFile file(dir.filePath("bad.store"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\"a\": [1, 2");
    file.close();
    EXPECT_FALSE(ReadStore(state.lua, state.botTable, file.fileName(), &error));
    EXPECT_TRUE(error.startsWith("its store is no store file")) << error.toStdString();
    EXPECT_EQ(state.Run("return tostring(next(bot.store))"), "nil");
}
