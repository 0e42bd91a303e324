// The Lua side runs inside protected calls and holds no C++ object with a destructor there (Lua
// raises errors with longjmp): the text is built into a buffer the caller owns, and a file read
// becomes a list of plain steps before any Lua call.
#include "scripting/ScriptStore.h"

#include "scripting/LuaSandbox.h"

#include <lua.hpp>

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Tables nested this deep are left out when writing, and are dropped together with their key when
// reading, so both directions keep the same limit.
constexpr int MaxDepth = 32;

// The state of one write, shared between WriteStore and the protected Lua function through a light
// userdata pointer. The text grows in the caller's buffer. tooLarge is set once the text passes
// maxBytes, and it stops further entries. empty tells whether bot.store held no entry at all.
struct Writing {
    QByteArray* text;
    qint64 maxBytes;
    int botTable;
    bool tooLarge = false;
    bool empty = true;
};

void WriteString(QByteArray& text, const char* bytes, std::size_t length, bool marked = false) {
    text += '"';
    if (marked)
        text += '#';
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == '"' || c == '\\') {
            text += '\\';
            text += char(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            text += escaped;
        } else {
            text += char(c);
        }
    }
    text += '"';
}

// A value that can be written: a string, a finite number, a boolean or a table within the depth.
bool Writable(lua_State* L, int index, int depth) {
    switch (lua_type(L, index)) {
    case LUA_TSTRING:
    case LUA_TBOOLEAN: return true;
    case LUA_TNUMBER: return lua_isinteger(L, index) || std::isfinite(lua_tonumber(L, index));
    case LUA_TTABLE: return depth < MaxDepth;
    default: return false;
    }
}

// Integers are printed exactly with %lld; floats get 17 significant digits, enough for a double to
// read back as the same value (0.1 is written 0.10000000000000001).
void WriteNumber(QByteArray& text, lua_State* L, int index) {
    char number[40];
    if (lua_isinteger(L, index))
        std::snprintf(number, sizeof number, "%lld", static_cast<long long>(lua_tointeger(L, index)));
    else
        std::snprintf(number, sizeof number, "%.17g", static_cast<double>(lua_tonumber(L, index)));
    text += number;
}

void WriteValue(lua_State* L, Writing& w, int index, int depth);

// Writes the table at index as a JSON array or object. Each nesting level pushes a key and a
// value, so the stack is checked first; an overflow then becomes a Lua error that the protected
// call catches.
void WriteTable(lua_State* L, Writing& w, int index, int depth) {
    luaL_checkstack(L, 4, "store too deep");
    index = lua_absindex(L, index);
    QByteArray& text = *w.text;
    // A sequence 1..n is an array; anything else an object.
    const lua_Unsigned length = lua_rawlen(L, index);
    lua_Unsigned entries = 0;
    bool sequence = true;
    lua_pushnil(L);
    while (lua_next(L, index)) {
        ++entries;
        if (!lua_isinteger(L, -2) || lua_tointeger(L, -2) < 1 || lua_Unsigned(lua_tointeger(L, -2)) > length)
            sequence = false;
        lua_pop(L, 1);
    }
    // A table is an array only when every key is an integer in 1..length and there are exactly
    // length keys. {10,20,30} has length 3 and three keys, so it is written [10,20,30]. An empty
    // table has length 0 and is written {}. {[1]=1,[3]=3} fails one of the two tests whichever
    // border lua_rawlen reports.
    sequence = sequence && entries == length && length > 0;
    text += sequence ? '[' : '{';
    bool first = true;
    if (sequence) {
        for (lua_Unsigned i = 1; i <= length && !w.tooLarge; ++i) {
            lua_rawgeti(L, index, lua_Integer(i));
            if (!first)
                text += ',';
            first = false;
            // An element that cannot be written becomes null so that later elements keep their
            // positions; an object entry in the same case is simply left out.
            if (Writable(L, -1, depth + 1))
                WriteValue(L, w, -1, depth + 1);
            else
                text += "null";
            lua_pop(L, 1);
        }
        text += ']';
        return;
    }
    lua_pushnil(L);
    while (lua_next(L, index)) {
        const int keyType = lua_type(L, -2);
        // Only string keys and finite number keys are written; an entry with a boolean or table
        // key, or with a value that cannot be written, is dropped. Once tooLarge is set no further
        // entries are added, though the closing brace still is.
        if ((keyType == LUA_TSTRING || (keyType == LUA_TNUMBER && Writable(L, -2, depth))) &&
            Writable(L, -1, depth + 1) && !w.tooLarge) {
            if (!first)
                text += ',';
            first = false;
            if (keyType == LUA_TSTRING) {
                std::size_t length = 0;
                const char* key = lua_tolstring(L, -2, &length);
                WriteString(text, key, length, length > 0 && key[0] == '#');
            } else {
                // A number key becomes the string "#<number>": the key 3 is written "#3", which
                // PushKey turns back into the integer 3.
                text += "\"#";
                WriteNumber(text, L, -2);
                text += '"';
            }
            text += ':';
            WriteValue(L, w, -1, depth + 1);
        }
        lua_pop(L, 1);
    }
    text += '}';
}

void WriteValue(lua_State* L, Writing& w, int index, int depth) {
    QByteArray& text = *w.text;
    // The size is checked before each value, so the text can pass maxBytes by the last value
    // written; WriteProtected therefore checks again at the end.
    if (text.size() > w.maxBytes) {
        w.tooLarge = true;
        return;
    }
    switch (lua_type(L, index)) {
    case LUA_TSTRING: {
        std::size_t length = 0;
        const char* bytes = lua_tolstring(L, index, &length);
        WriteString(text, bytes, length);
        break;
    }
    case LUA_TBOOLEAN: text += lua_toboolean(L, index) ? "true" : "false"; break;
    case LUA_TNUMBER: WriteNumber(text, L, index); break;
    case LUA_TTABLE: WriteTable(L, w, index, depth); break;
    default: text += "null"; break;
    }
}

// Runs as the protected call. Argument 1 is the Writing, the bot table is pushed at index 2 and
// bot.store at index 3. A store that is not a table is written as {} and counts as empty.
int WriteProtected(lua_State* L) {
    auto& w = *static_cast<Writing*>(lua_touserdata(L, 1));
    lua_rawgeti(L, LUA_REGISTRYINDEX, w.botTable);
    lua_pushliteral(L, "store");
    lua_rawget(L, -2);
    if (lua_type(L, -1) != LUA_TTABLE) {
        *w.text = "{}";
        return 0;
    }
    lua_pushnil(L);
    // lua_next pushes the first key and value when the table has one, and that alone decides
    // empty; lua_settop(3) drops them again so the store is back on top for WriteTable.
    w.empty = lua_next(L, -2) == 0;
    lua_settop(L, 3);
    WriteTable(L, w, -1, 0);
    if (w.text->size() > w.maxBytes)
        w.tooLarge = true;
    return 0;
}

// A store file as steps that build its tables.
struct Step {
    // One instruction for ReadProtected. Each kind except Set pushes one value; Set stores the top
    // value under the key just below it, in the table below that. The file {"a":[true]} becomes
    // Table, String a, Table, Integer 1, Boolean 1, Set, Set. The first Set puts true at index 1
    // of the inner table; the second puts that table at "a" of the outer one.
    enum Kind { Table, String, Integer, Number, Boolean, Set } kind;
    qint64 integer = 0;
    double number = 0;
    qsizetype offset = 0; // of a string, in the text
    qsizetype length = 0;
};

// Read-only input of the protected read: the steps, plus the one buffer that their String steps
// point into by offset and length.
struct Reading {
    const std::vector<Step>* steps;
    const QByteArray* strings;
    int botTable;
};

// Undoes the key marking done in WriteTable. "##x" becomes the string "#x" and a key without '#'
// stays a string. "#7" becomes the integer 7 and "#1.5" the number 1.5.
void PushKey(std::vector<Step>& steps, QByteArray& strings, const QString& key) {
    if (key.startsWith(QLatin1String("##")) || !key.startsWith(u'#')) {
        const QByteArray bytes = key.mid(key.startsWith(QLatin1String("##")) ? 1 : 0).toLatin1();
        steps.push_back({Step::String, 0, 0, strings.size(), bytes.size()});
        strings += bytes;
        return;
    }
    bool whole = false;
    const qint64 integer = key.mid(1).toLongLong(&whole);
    if (whole) {
        steps.push_back({Step::Integer, integer});
        return;
    }
    steps.push_back({Step::Number, 0, key.mid(1).toDouble()});
}

// Appends the steps that push value. It returns false for null or for a table at MaxDepth, and the
// caller then drops the entry. Strings become bytes through toLatin1, the inverse of WriteString's
// escapes.
bool PushValue(std::vector<Step>& steps, QByteArray& strings, const QJsonValue& value, int depth) {
    switch (value.type()) {
    case QJsonValue::Bool: steps.push_back({Step::Boolean, value.toBool() ? 1 : 0}); return true;
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // JSON carries no separate integer kind. A whole number below this bound, such as 3.0, is
        // pushed as the integer 3 so that it is an integer again in Lua; 2.5 stays a float.
        if (number == std::floor(number) && std::fabs(number) < 9.007199254740992e15)
            steps.push_back({Step::Integer, qint64(number)});
        else
            steps.push_back({Step::Number, 0, number});
        return true;
    }
    case QJsonValue::String: {
        const QByteArray bytes = value.toString().toLatin1();
        steps.push_back({Step::String, 0, 0, strings.size(), bytes.size()});
        strings += bytes;
        return true;
    }
    case QJsonValue::Array: {
        if (depth >= MaxDepth)
            return false;
        steps.push_back({Step::Table});
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            const size_t mark = steps.size();
            // Array elements get keys 1..n in order. mark lets a failed element be undone together
            // with its key step, so [1,null,3] becomes a table with keys 1 and 3 only.
            steps.push_back({Step::Integer, i + 1});
            if (PushValue(steps, strings, array.at(i), depth + 1))
                steps.push_back({Step::Set});
            else
                steps.resize(mark);
        }
        return true;
    }
    case QJsonValue::Object: {
        if (depth >= MaxDepth)
            return false;
        steps.push_back({Step::Table});
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            const size_t mark = steps.size();
            PushKey(steps, strings, it.key());
            if (PushValue(steps, strings, it.value(), depth + 1))
                steps.push_back({Step::Set});
            else
                steps.resize(mark);
        }
        return true;
    }
    default: return false;
    }
}

// Replays the steps on top of the bot table; checking the stack at each step turns an overflow
// into a Lua error that Call reports. At the end the outer table sits just above bot and becomes
// bot.store, replacing whatever was there.
int ReadProtected(lua_State* L) {
    const auto& r = *static_cast<const Reading*>(lua_touserdata(L, 1));
    lua_rawgeti(L, LUA_REGISTRYINDEX, r.botTable);
    for (const Step& step : *r.steps) {
        luaL_checkstack(L, 3, "store too deep");
        switch (step.kind) {
        case Step::Table: lua_newtable(L); break;
        case Step::String: lua_pushlstring(L, r.strings->constData() + step.offset, std::size_t(step.length)); break;
        case Step::Integer: lua_pushinteger(L, lua_Integer(step.integer)); break;
        case Step::Number: lua_pushnumber(L, lua_Number(step.number)); break;
        case Step::Boolean: lua_pushboolean(L, int(step.integer)); break;
        case Step::Set: lua_rawset(L, -3); break;
        }
    }
    lua_setfield(L, -2, "store");
    return 0;
}

} // namespace

// A missing file is no error and never touches bot.store. At most 8 << 20 bytes (8 MiB) are read,
// so a longer file is cut off and then fails to parse. The document must be an object or an array;
// a bare scalar is refused.
bool ReadStore(LuaSandbox& lua, int botTable, const QString& path, QString* error) {
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("its store cannot be read: ") + file.errorString();
        return false;
    }
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(file.read(8 << 20), &parse);
    if (parse.error != QJsonParseError::NoError || !(document.isObject() || document.isArray())) {
        *error = QStringLiteral("its store is no store file; it starts empty (%1)").arg(parse.errorString());
        return false;
    }
    std::vector<Step> steps;
    QByteArray strings;
    PushValue(steps, strings, document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array()), 0);
    const Reading reading{&steps, &strings, botTable};
    lua_State* L = lua.State();
    lua_pushcfunction(L, &ReadProtected);
    // reading lives on this frame for the whole Call; ReadProtected only reads it, and the
    // const_cast just fits the light userdata call.
    lua_pushlightuserdata(L, const_cast<Reading*>(&reading));
    QString failure;
    if (!lua.Call(1, 0, &failure)) {
        *error = QStringLiteral("its store does not fit: ") + failure;
        return false;
    }
    return true;
}

// The checks run in order: the text is built, then the size is tested, then an empty store without
// a file is left without one, then the digest is compared. lastWritten changes only after a
// committed write, so a failed save is tried again next time even if the data stays the same.
StoreWrite WriteStore(LuaSandbox& lua, int botTable, const QString& path, qint64 maxBytes, QByteArray* lastWritten,
                      QString* error) {
    QByteArray text;
    Writing writing{&text, maxBytes, botTable};
    lua_State* L = lua.State();
    lua_pushcfunction(L, &WriteProtected);
    lua_pushlightuserdata(L, &writing);
    QString failure;
    if (!lua.Call(1, 0, &failure)) {
        *error = QStringLiteral("its store was not saved: ") + failure;
        return StoreWrite::Failed;
    }
    if (writing.tooLarge)
        return StoreWrite::TooLarge;
    if (writing.empty && !QFile::exists(path))
        return StoreWrite::Unchanged;
    // A script that runs on every event but keeps the same data writes nothing.
    const QByteArray digest = QCryptographicHash::hash(text, QCryptographicHash::Sha256);
    // The file must also still exist, so a deleted store file is written again even when the
    // digest matches.
    if (digest == *lastWritten && QFile::exists(path))
        return StoreWrite::Unchanged;
    // QSaveFile writes a temporary file and commit puts it in place, so a failed write leaves the
    // old file whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        *error = QStringLiteral("its store was not saved: ") + file.errorString();
        return StoreWrite::Failed;
    }
    *lastWritten = digest;
    return StoreWrite::Written;
}
