// Lua raises errors with longjmp: a function that Lua calls, or that runs inside a protected call,
// holds no C++ object with a destructor while it calls anything that may raise. Work with Qt
// types is done in helpers that return before the Lua calls.
#include "scripting/Script.h"

#include "bot/BotHost.h"
#include "bot/BotSlot.h"
#include "bot/SettingValues.h"
#include "bot/text/TextCodec.h"
#include "commands/AddedCommands.h"
#include "commands/Command.h"
#include "commands/CommandProcessor.h"
#include "scripting/ScriptStore.h"

#include <lua.hpp>

#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <cstring>

namespace {

// Indexed by ScriptEvent, so the order here must match the enum. On finds an event by comparing
// its name with each entry in turn, and the assert below fails the build if the counts differ.
constexpr const char* EventNames[] = {"join", "leave", "talk", "emote", "whisper",
                                      "channel", "connected", "disconnected", "ban"};
static_assert(std::size(EventNames) == size_t(ScriptEvent::Count));

// The colour of what scripts write into the log.
constexpr LogRgb ScriptColour = 0xFFC8A8FF;

// The longest line the service takes.
constexpr qsizetype MaxLineBytes = 254;
// These limit the user names taken by whisper, ban, kick and tempban, and the names scripts give
// their commands.
constexpr qsizetype MaxNameBytes = 64;
constexpr qsizetype MaxCommandNameBytes = 32;

// Each function of the table bot gets the Script as its first upvalue in MakeBotTable, so this
// works only inside those functions.
Script* Self(lua_State* L) { return static_cast<Script*>(lua_touserdata(L, lua_upvalueindex(1))); }

// Bytes below 0x20 and 0x7F count as control characters. Bytes of 0x80 and above pass, so UTF-8
// text is allowed.
bool HasControl(QByteArrayView text) {
    for (const char c : text)
        if (quint8(c) < 0x20 || c == 0x7F)
            return true;
    return false;
}

// Why a text cannot be said, or nullptr.
const char* TextRefusal(QByteArrayView text) {
    // A text of only spaces is refused as empty. The order of the checks decides which reason the
    // script sees: a 300-byte line of spaces reports "empty", not "longer".
    if (text.trimmed().isEmpty())
        return "the text is empty";
    if (text.size() > MaxLineBytes)
        return "the text is longer than 254 bytes";
    if (HasControl(text))
        return "the text holds a control character";
    return nullptr;
}

// pattern says whether * is allowed. Whisper passes true; the ban, kick and tempban actions pass
// false, so one call cannot act on many users.
const char* NameRefusal(QByteArrayView name, bool pattern) {
    if (name.isEmpty() || name.size() > MaxNameBytes)
        return "a name is 1 to 64 bytes";
    if (HasControl(name) || name.contains(' '))
        return "a name is one word";
    if (!pattern && name.contains('*'))
        return "a name with * would act on every user it matches";
    return nullptr;
}

// Raises a Lua error if the argument is neither a string nor a number. The view points into the
// Lua string and holds only while that value stays on the stack.
QByteArrayView Checked(lua_State* L, int index) {
    std::size_t length = 0;
    const char* text = luaL_checklstring(L, index, &length);
    return QByteArrayView(text, qsizetype(length));
}

// A missing or nil argument gives an empty view.
QByteArrayView Optional(lua_State* L, int index) {
    std::size_t length = 0;
    const char* text = luaL_optlstring(L, index, "", &length);
    return QByteArrayView(text, qsizetype(length));
}

// The bytes may hold zeros; lua_pushlstring copies them into a Lua string.
void PushBytes(lua_State* L, QByteArrayView bytes) { lua_pushlstring(L, bytes.data(), std::size_t(bytes.size())); }

// Both overloads set key on the table at the top of the stack.
void SetField(lua_State* L, const char* key, QByteArrayView value) {
    PushBytes(L, value);
    lua_setfield(L, -2, key);
}

void SetField(lua_State* L, const char* key, lua_Integer value) {
    lua_pushinteger(L, value);
    lua_setfield(L, -2, key);
}

// Runs inside a protected call: builds the handler's table and calls the handler.
int TellOne(lua_State* L) {
    // The stack on entry holds the fields as light userdata at 1 and the handler at 2. The fields
    // are the caller's, alive for the whole protected call, and every view is copied into a Lua
    // string here, so handlers never hold them.
    const auto* fields = static_cast<const ScriptEventFields*>(lua_touserdata(L, 1));
    lua_createtable(L, 0, 5);
    SetField(L, "name", fields->name);
    SetField(L, "text", fields->text);
    SetField(L, "product", fields->product);
    SetField(L, "flags", lua_Integer(fields->flags));
    SetField(L, "ping", lua_Integer(fields->ping));
    lua_call(L, 1, 0); // the handler, below the table
    return 0;
}

// Handed to RunOne as light userdata. Both views must outlive the protected call, and RunCommand
// keeps the call and its arguments in locals for that.
struct CommandCall {
    QByteArrayView speaker;
    QByteArrayView arguments;
};

// Runs inside a protected call: calls a command's function with the speaker and the arguments.
int RunOne(lua_State* L) {
    // The stack holds the CommandCall at 1 and the command's function at 2. Returning 1 leaves the
    // function's single adjusted result, nil if it returned nothing, as the protected call's
    // result.
    const auto* call = static_cast<const CommandCall*>(lua_touserdata(L, 1));
    lua_pushvalue(L, 2);
    PushBytes(L, call->speaker);
    PushBytes(L, call->arguments);
    lua_call(L, 2, 1);
    return 1;
}

// Runs inside a protected call: calls a timer's function.
int FireOne(lua_State* L) {
    // The stack holds only the timer's function, which FireTimer placed there as the one argument.
    lua_call(L, 0, 0);
    return 0;
}

} // namespace

// m_fileName is the bare file name, used in every log line and as the owner of the script's
// commands. The single-shot store timer gathers saves together, and Lua's print goes through Log,
// so it shares the per-call line limit and the script colour.
Script::Script(const ScriptPlace& place, const QString& path, QObject* parent)
    : QObject(parent), m_place(place), m_path(path), m_fileName(QFileInfo(path).fileName()) {
    m_storeSave.setSingleShot(true);
    m_storeSave.setInterval(StoreSaveDelayMs);
    connect(&m_storeSave, &QTimer::timeout, this, &Script::SaveStore);
    m_lua.SetPrinter(
        [](void* self, const QString& text) { static_cast<Script*>(self)->Log(ScriptColour, text); }, this);
}

// The timers stop and the commands this script added are removed before the store is saved.
// SaveStore does nothing if no call has run since the last save.
Script::~Script() {
    StopTimers();
    m_place.commands.RemoveOwner(m_place.slot, m_fileName);
    SaveStore();
}

// Failed breaks out so that it, and any other value, reaches the single fallback text.
const char* Script::StateText() const {
    switch (m_state) {
    case State::Running: return "running";
    case State::Off: return "off";
    case State::Failed: break;
    }
    return "failed to load";
}

// Only a final ".lua" is replaced: "greet.lua" gives "greet.store", while "greet.txt" gives
// "greet.txt.store".
QString Script::StorePath(const QString& scriptPath) {
    QString path = scriptPath;
    if (path.endsWith(QLatin1String(".lua")))
        path.chop(4);
    return path + QStringLiteral(".store");
}

void Script::Log(quint32 colour, const QString& text) {
    if (m_logLinesLeft < 0)
        return;
    if (m_logLinesLeft-- == 0) {
        m_place.host.LogLine(m_place.slot, colour,
                             m_fileName + QStringLiteral(": (more lines of this call are left out)"));
        return;
    }
    m_place.host.LogLine(m_place.slot, colour, m_fileName + QStringLiteral(": ") + text);
}

// The budgets are reset here too, because the file's own top-level run is a call like any other.
void Script::Start() {
    m_logLinesLeft = MaxLogLinesPerCall;
    m_actionsLeft = MaxActionsPerCall;
    // The sandbox could not be made, so nothing else is tried.
    if (!m_lua.IsOpen()) {
        m_state = State::Failed;
        m_lastError = QStringLiteral("no memory for a new script");
        m_place.host.LogLine(m_place.slot, LogColour::Red, m_fileName + QStringLiteral(": ") + m_lastError);
        return;
    }
    QByteArray source;
    QString error;
    {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly))
            error = QStringLiteral("cannot be read: ") + file.errorString();
        else if (file.size() > MaxFileBytes)
            error = QStringLiteral("is larger than 1 MiB");
        else
            source = file.read(MaxFileBytes + 1);
    }
    // Set before any Lua code runs; every failure path below sets Failed instead.
    m_state = State::Running;
    // The table bot first, with the store as it was saved; then the file itself.
    lua_State* L = m_lua.State();
    // MakeBotTable gets the Script as its only argument and runs protected, so running out of
    // memory there gives an error text rather than a jump out of Start. The saved store is read
    // into bot.store only if that succeeds, and before the file runs, so the file sees its saved
    // data.
    if (error.isEmpty()) {
        lua_pushcfunction(L, &Script::MakeBotTable);
        lua_pushlightuserdata(L, this);
        if (m_lua.Call(1, 0, &error))
            LoadStore();
    }
    // The file is compiled and run only once bot exists. Marking the store changed makes the next
    // SaveStore write whatever the file put into it.
    if (error.isEmpty() && m_lua.Load(source, m_fileName, &error) && m_lua.Call(0, 0, &error)) {
        m_storeChanged = true;
        return;
    }
    // A load failure does not go through Failed, so it never counts towards switching off.
    // Commands and timers the file made before failing are taken back. Its handlers stay listed
    // but are never told, since Takes needs Running.
    m_lastError = error;
    m_place.host.LogLine(m_place.slot, LogColour::Red, QStringLiteral("Script %1 failed to load: %2").arg(m_fileName, error));
    m_state = State::Failed;
    StopTimers();
    m_place.commands.RemoveOwner(m_place.slot, m_fileName);
}

// Only a running script can be switched off, so a second call, or a call for a script that failed
// to load, does nothing.
void Script::SwitchOff(const QString& why) {
    if (m_state != State::Running)
        return;
    m_state = State::Off;
    StopTimers();
    m_place.commands.RemoveOwner(m_place.slot, m_fileName);
    for (std::vector<int>& handlers : m_handlers)
        handlers.clear(); // the references go with the state
    // Saved at once, because no further call will start the save timer.
    SaveStore();
    m_place.host.LogLine(m_place.slot, LogColour::Red, QStringLiteral("Script %1 is switched off: %2").arg(m_fileName, why));
}

// Every call into the script passes through here. Whatever the outcome, the store counts as
// changed. The save timer is started only when idle, so a steady stream of calls still saves about
// every 5 seconds instead of pushing the save back each time.
bool Script::Protected(int arguments, int results) {
    QString error;
    const bool done = m_lua.Call(arguments, results, &error);
    if (!m_storeSave.isActive())
        m_storeSave.start();
    m_storeChanged = true;
    if (!done)
        Failed(error);
    return done;
}

// Failures are kept in a sliding window of one minute: with errors at 0 s and 61 s, the first is
// dropped when the second comes. The script is switched off once ten remain in the window.
void Script::Failed(const QString& message) {
    m_lastError = message;
    m_place.host.LogLine(m_place.slot, LogColour::Red, QStringLiteral("Script %1: %2").arg(m_fileName, message));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    m_failures.push_back(now);
    while (!m_failures.empty() && m_failures.front().msecsTo(now) > 60000)
        m_failures.pop_front();
    if (int(m_failures.size()) >= FailuresToSwitchOff)
        SwitchOff(QStringLiteral("%1 errors within a minute").arg(FailuresToSwitchOff));
}

// For each handler the stack is TellOne, then the fields, then the handler, so TellOne finds the
// fields at 1 and the handler at 2.
void Script::Tell(ScriptEvent event, const ScriptEventFields& fields) {
    if (!Takes(event))
        return;
    lua_State* L = m_lua.State();
    // A handler may add handlers: only those there when the event came are told.
    const std::vector<int>& handlers = m_handlers[size_t(event)];
    const size_t count = handlers.size();
    for (size_t i = 0; i < count; ++i) {
        // Checked again for each handler, because one handler's error may be the tenth in a
        // minute, which switches the script off and empties this list.
        if (m_state != State::Running || i >= handlers.size())
            return;
        const int handler = handlers[i];
        // Each handler gets its own budget of log lines and actions.
        m_logLinesLeft = MaxLogLinesPerCall;
        m_actionsLeft = MaxActionsPerCall;
        lua_pushcfunction(L, &TellOne);
        lua_pushlightuserdata(L, const_cast<ScriptEventFields*>(&fields));
        lua_rawgeti(L, LUA_REGISTRYINDEX, handler);
        Protected(2, 0);
    }
}

// function is the registry reference that the command's closure captured in AddCommand.
void Script::RunCommand(int function, Command& command) {
    if (m_state != State::Running)
        return;
    m_logLinesLeft = MaxLogLinesPerCall;
    m_actionsLeft = MaxActionsPerCall;
    // The arguments are the text after the command word and one separator: text "greet bob hi"
    // with word "greet" gives "bob hi". Without first, the function gets an empty text.
    const QByteArray arguments = command.first ? command.text.mid(command.word.size() + 1) : QByteArray();
    const CommandCall call{command.speaker, arguments};
    lua_State* L = m_lua.State();
    lua_pushcfunction(L, &RunOne);
    lua_pushlightuserdata(L, const_cast<CommandCall*>(&call));
    lua_rawgeti(L, LUA_REGISTRYINDEX, function);
    // Set only for the length of the call, so that bot.ban, bot.kick and bot.tempban act with this
    // command's speaker and access. Actions from handlers and timers find it null.
    m_command = &command;
    const bool done = Protected(2, 1);
    m_command = nullptr;
    if (!done)
        Command::Fail();
    // What it returns is its answer: a text, or a list of texts, each through the command's own reply.
    std::vector<QByteArray> replies;
    // Values that are not strings are skipped, so a number or nil gives no reply.
    auto take = [&](int index) {
        std::size_t length = 0;
        const char* text = lua_type(L, index) == LUA_TSTRING ? lua_tolstring(L, index, &length) : nullptr;
        if (text)
            replies.emplace_back(text, qsizetype(length));
    };
    if (lua_type(L, -1) == LUA_TTABLE) {
        // A table is read from index 1 to 20 only, and holes are skipped: {"a", nil, "b"} gives
        // two replies.
        for (int i = 1; i <= MaxActionsPerCall; ++i) {
            lua_rawgeti(L, -1, i);
            take(-1);
            lua_pop(L, 1);
        }
    } else {
        take(-1);
    }
    // Pops the single result that Protected(2, 1) left, whether a table or a single value.
    lua_pop(L, 1);
    for (const QByteArray& reply : replies) {
        // A refused reply counts as a script failure but does not stop the remaining replies.
        if (const char* refusal = TextRefusal(reply); refusal || IsServerCommand(reply)) {
            Failed(QStringLiteral("a command's answer was not said: %1")
                       .arg(QLatin1String(refusal ? refusal : "it would be a command for the server")));
            continue;
        }
        command.Reply(reply);
    }
}

// id may name a timer that was already cancelled or has fired once; then nothing happens.
void Script::FireTimer(int id) {
    const auto found = m_timers.find(id);
    if (found == m_timers.end() || m_state != State::Running)
        return;
    const int function = found->second.function;
    // A repeating timer keeps its registry reference for its next tick.
    if (!found->second.timer->isSingleShot()) {
        lua_rawgeti(m_lua.State(), LUA_REGISTRYINDEX, function);
    } else {
        // Told once: the timer goes, its function is called from the stack.
        lua_rawgeti(m_lua.State(), LUA_REGISTRYINDEX, function);
        // The function stays alive on the stack after its reference is freed. deleteLater is used
        // because this runs from the timer's own timeout signal.
        luaL_unref(m_lua.State(), LUA_REGISTRYINDEX, function);
        found->second.timer->deleteLater();
        m_timers.erase(found);
    }
    m_logLinesLeft = MaxLogLinesPerCall;
    m_actionsLeft = MaxActionsPerCall;
    lua_State* L = m_lua.State();
    lua_pushcfunction(L, &FireOne);
    // Moves FireOne below the function, so Protected calls FireOne with the function as its only
    // argument.
    lua_insert(L, -2);
    Protected(1, 0);
}

// deleteLater rather than delete, because this can run from inside one of these timers' timeouts:
// FireTimer, then Protected, Failed and SwitchOff.
void Script::StopTimers() {
    for (auto& [id, timer] : m_timers) {
        timer.timer->stop();
        timer.timer->deleteLater();
    }
    m_timers.clear();
}

// The store file is read into bot.store of the registered table. A read error counts as a failure
// like any other.
void Script::LoadStore() {
    QString error;
    if (!ReadStore(m_lua, m_botTable, StorePath(m_path), &error))
        Failed(error);
}

// Stopping the timer first means that a direct call also cancels a pending delayed save.
void Script::SaveStore() {
    m_storeSave.stop();
    // Nothing is written when no call has run since the last save, or while m_botTable is still 0
    // because MakeBotTable has not run.
    if (!m_storeChanged || m_botTable == 0)
        return;
    // Cleared before the write, so a failed write is not retried until another call marks the
    // store changed.
    m_storeChanged = false;
    QString error;
    const StoreWrite written = WriteStore(m_lua, m_botTable, StorePath(m_path), MaxStoreBytes, &m_storeDigest, &error);
    // An oversized store is reported once. Any other result resets m_storeTooLarge, so a store
    // that shrinks and then grows again is reported again.
    if (written == StoreWrite::TooLarge) {
        if (!m_storeTooLarge)
            m_place.host.LogLine(m_place.slot, LogColour::Red,
                                 QStringLiteral("Script %1: its store is over 1 MiB and is not saved.").arg(m_fileName));
        m_storeTooLarge = true;
        return;
    }
    m_storeTooLarge = false;
    if (written == StoreWrite::Failed)
        m_place.host.LogLine(m_place.slot, LogColour::Red, QStringLiteral("Script %1: %2").arg(m_fileName, error));
}

// Each accepted say, whisper, ban, kick or tempban takes one. Refused arguments raise before this
// point, so they use none.
bool Script::TakeAction() {
    if (m_actionsLeft <= 0)
        return false;
    --m_actionsLeft;
    return true;
}

// The functions of the table bot. Each checks its arguments, acts through a helper, and raises an
// error for a call the script should not have made.

int Script::On(lua_State* L) {
    // bot.on(event, function): the function is kept as a registry reference in that event's list,
    // at most 16 per event.
    Script* self = Self(L);
    const char* name = luaL_checkstring(L, 1);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    int event = 0;
    // A linear search; an unknown name leaves event at Count.
    while (event < int(ScriptEvent::Count) && std::strcmp(name, EventNames[event]) != 0)
        ++event;
    if (event == int(ScriptEvent::Count))
        return luaL_error(L, "bot.on: there is no event \"%s\" (join, leave, talk, emote, whisper, channel, "
                             "connected, disconnected, ban)", name);
    std::vector<int>& handlers = self->m_handlers[size_t(event)];
    if (int(handlers.size()) >= MaxHandlersPerEvent)
        return luaL_error(L, "bot.on: at most %d handlers an event", MaxHandlersPerEvent);
    // Drops any extra arguments so that the function is on top, where luaL_ref takes it from.
    lua_settop(L, 2);
    const int reference = luaL_ref(L, LUA_REGISTRYINDEX);
    handlers.push_back(reference); // reserved for the handlers of each event: no throw in practice
    return 0;
}

int Script::AddCommand(lua_State* L) {
    Script* self = Self(L);
    luaL_checktype(L, 1, LUA_TTABLE);
    // After these five reads the stack holds name at 2, level at 3, syntax at 4, description at 5
    // and run at 6.
    lua_getfield(L, 1, "name");
    lua_getfield(L, 1, "level");
    lua_getfield(L, 1, "syntax");
    lua_getfield(L, 1, "description");
    lua_getfield(L, 1, "run");
    std::size_t nameLength = 0;
    // Only a real string is taken as the name; a number is refused rather than converted.
    const char* name = lua_type(L, 2) == LUA_TSTRING ? lua_tolstring(L, 2, &nameLength) : nullptr;
    if (!name || nameLength == 0 || nameLength > MaxCommandNameBytes || HasControl({name, qsizetype(nameLength)}) ||
        std::memchr(name, ' ', nameLength))
        return luaL_error(L, "bot.command: name is one word of 1 to %d bytes", int(MaxCommandNameBytes));
    int isNumber = 0;
    // lua_tointegerx accepts integers, floats with an exact integer value and numeric strings, so
    // 2.5 or "x" is refused.
    const lua_Integer level = lua_tointegerx(L, 3, &isNumber);
    if (!isNumber || level < 0 || level > CommandProcessor::FullAccess)
        return luaL_error(L, "bot.command: level is a whole number from 0 to %d", CommandProcessor::FullAccess);
    if (!lua_isnoneornil(L, 4) && lua_type(L, 4) != LUA_TSTRING)
        return luaL_error(L, "bot.command: syntax is a text");
    if (!lua_isnoneornil(L, 5) && lua_type(L, 5) != LUA_TSTRING)
        return luaL_error(L, "bot.command: description is a text");
    if (lua_type(L, 6) != LUA_TFUNCTION)
        return luaL_error(L, "bot.command: run is a function");
    std::size_t syntaxLength = 0, descriptionLength = 0;
    // The syntax defaults to the name itself.
    const char* syntax = lua_type(L, 4) == LUA_TSTRING ? lua_tolstring(L, 4, &syntaxLength) : name;
    if (syntax == name)
        syntaxLength = nameLength;
    const char* description = lua_type(L, 5) == LUA_TSTRING ? lua_tolstring(L, 5, &descriptionLength) : "";
    // The run function gets a registry reference of its own, which the command's closure captures.
    lua_pushvalue(L, 6);
    const int function = luaL_ref(L, LUA_REGISTRYINDEX);
    AddedCommands::Refusal refusal;
    {
        // The AddedCommand and its Qt members are destroyed at the end of this block, before any
        // luaL_error below.
        AddedCommand command;
        command.name = QByteArray(name, qsizetype(nameLength));
        command.minimum = int(level);
        // The syntax is cut to 200 bytes and the description to 400.
        command.syntax = QByteArray(syntax, qsizetype(std::min<std::size_t>(syntaxLength, 200)));
        command.description = QByteArray(description, qsizetype(std::min<std::size_t>(descriptionLength, 400)));
        command.owner = self->m_fileName;
        // Through the QPointer, a command that outlives its Script does nothing.
        command.run = [script = QPointer<Script>(self), function](Command& c) {
            if (script)
                script->RunCommand(function, c);
        };
        refusal = self->m_place.commands.Add(self->m_place.slot, std::move(command));
    }
    // name stays valid for the errors below because its string is still at index 2.
    switch (refusal) {
    case AddedCommands::Refusal::None: return 0;
    case AddedCommands::Refusal::BuiltIn: return luaL_error(L, "bot.command: \"%s\" is a built-in command", name);
    case AddedCommands::Refusal::Taken: return luaL_error(L, "bot.command: \"%s\" is another script's command", name);
    case AddedCommands::Refusal::Full: return luaL_error(L, "bot.command: the profile's scripts have %d commands already",
                                                         AddedCommands::MaxPerSlot);
    }
    // Reached only for a Refusal value not named above.
    return 0;
}

int Script::Say(lua_State* L) {
    Script* self = Self(L);
    const QByteArrayView text = Checked(L, 1);
    const char* refusal = TextRefusal(text);
    // fromRawData wraps the bytes without copying them for IsServerCommand.
    if (!refusal && IsServerCommand(QByteArray::fromRawData(text.data(), text.size())))
        refusal = "a text that starts with / would be a command for the server (only /me and /emote are talk)";
    if (refusal)
        return luaL_error(L, "bot.say: %s", refusal);
    // The budget is checked after the text, so a refused text uses no action.
    if (!self->TakeAction())
        return luaL_error(L, "bot.say: at most %d lines a call", MaxActionsPerCall);
    self->m_place.host.QueueLine(self->m_place.slot, text.toByteArray());
    return 0;
}

int Script::Whisper(lua_State* L) {
    Script* self = Self(L);
    const QByteArrayView name = Checked(L, 1);
    const QByteArrayView text = Checked(L, 2);
    // Whisper names may contain *, unlike the names given to actions.
    const char* refusal = NameRefusal(name, true);
    if (!refusal)
        refusal = TextRefusal(text);
    // The queued line is "/w ", the name, a space and the text, which is 4 bytes more. A 10-byte
    // name with a 241-byte text makes 255 and is refused.
    if (!refusal && name.size() + text.size() + 4 > MaxLineBytes)
        refusal = "the whisper is longer than 254 bytes";
    if (refusal)
        return luaL_error(L, "bot.whisper: %s", refusal);
    if (!self->TakeAction())
        return luaL_error(L, "bot.whisper: at most %d lines a call", MaxActionsPerCall);
    self->m_place.host.QueueLine(self->m_place.slot, "/w " + name.toByteArray() + ' ' + text.toByteArray());
    return 0;
}

// command is "ban", "kick" or "tempban". The arguments are the name, then for tempban a duration,
// then an optional reason. It returns true only when the command ran without failing, and raises
// only for bad arguments or a spent budget.
int Script::Act(lua_State* L, const char* command) {
    Script* self = Self(L);
    const bool temporary = std::strcmp(command, "tempban") == 0;
    const QByteArrayView name = Checked(L, 1);
    const QByteArrayView duration = temporary ? Checked(L, 2) : QByteArrayView();
    const QByteArrayView reason = Optional(L, temporary ? 3 : 2);
    const char* refusal = NameRefusal(name, false);
    // An empty reason is left out of the line altogether.
    if (!refusal && !reason.isEmpty() && (reason.size() > 128 || HasControl(reason)))
        refusal = "a reason is one line of at most 128 bytes";
    if (!refusal && temporary && !ParseDuration(duration.toByteArray()))
        refusal = "a duration is like 90s, 30m, 2h, 7d or 1d12h, at most 365 days";
    if (refusal)
        return luaL_error(L, "bot.%s: %s", command, refusal);
    if (!self->TakeAction())
        return luaL_error(L, "bot.%s: at most %d actions a call", command, MaxActionsPerCall);
    // Everything with a destructor lives in this block, which ends before lua_pushboolean.
    bool done = false;
    {
        // As the command that runs, for its speaker; otherwise as the profile's own account.
        BotHost& host = self->m_place.host;
        BotSlot& slot = *host.Slot(self->m_place.slot);
        const Command* running = self->m_command;
        const QByteArray speaker = running ? running->speaker : slot.bncs.Username;
        const int access = running ? running->access : OwnAccess;
        const QByteArray target = name.toByteArray();
        // The line reads like a typed command, for example "tempban bob 2h flooding" or "kick
        // bob".
        QByteArray line = command + (' ' + target);
        if (temporary)
            line += ' ' + duration.toByteArray();
        if (!reason.isEmpty())
            line += ' ' + reason.toByteArray();
        // The action counts as local only when the command that is running is local.
        Command act(host, self->m_place.slot, speaker, access, line, running && running->local);
        if (running)
            act.whisperTo = running->whisperTo;
        act.minimum = access;
        // Out of reach, or on the safelist: refused without the command's reply.
        if (act.WithinReach(target) && !slot.safelist.Contains(target)) {
            // A CommandFailed thrown by the command is caught here, so no C++ exception reaches
            // Lua; done then stays false.
            try {
                if (temporary)
                    Commands::TempBan(act);
                else if (std::strcmp(command, "ban") == 0)
                    Commands::Ban(act);
                else
                    Commands::Kick(act);
                done = true;
            } catch (const CommandFailed&) {
            }
        }
    }
    lua_pushboolean(L, done);
    return 1;
}

// Each passes its name, which Act uses both to choose the command and in its error texts.
int Script::Ban(lua_State* L) { return Act(L, "ban"); }
int Script::Kick(lua_State* L) { return Act(L, "kick"); }
int Script::TempBan(lua_State* L) { return Act(L, "tempban"); }

// Gives nil for a user who has no level.
int Script::Level(lua_State* L) {
    Script* self = Self(L);
    const QByteArrayView name = Checked(L, 1);
    std::optional<int> level;
    {
        // The QByteArray made from the name is freed at the end of this block, before any Lua
        // push.
        level = self->m_place.host.Slot(self->m_place.slot)->userDatabase.LevelOf(name.toByteArray());
    }
    if (level)
        lua_pushinteger(L, *level);
    else
        lua_pushnil(L);
    return 1;
}

// Returns a list in roster order, with one table per row holding name, ping, flags and product.
int Script::Users(lua_State* L) {
    Script* self = Self(L);
    const Roster& roster = self->m_place.host.Slot(self->m_place.slot)->roster;
    const int rows = roster.rowCount();
    lua_createtable(L, rows, 0);
    for (int row = 0; row < rows; ++row) {
        lua_createtable(L, 0, 4);
        SetField(L, "name", QByteArrayView(roster.NameAt(row)));
        SetField(L, "ping", lua_Integer(roster.PingAt(row)));
        SetField(L, "flags", lua_Integer(roster.FlagsAt(row)));
        const quint32 code = roster.ProductCodeAt(row);
        // The product code is written highest byte first as four bytes; a code of 0 gives an empty
        // text.
        const char product[4] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
        SetField(L, "product", code ? QByteArrayView(product, 4) : QByteArrayView());
        lua_rawseti(L, -2, row + 1);
    }
    return 1;
}

int Script::Channel(lua_State* L) {
    Script* self = Self(L);
    PushBytes(L, QByteArrayView(self->m_place.host.Slot(self->m_place.slot)->bncs.CurrentChannel));
    return 1;
}

int Script::Profile(lua_State* L) {
    Script* self = Self(L);
    // The name is copied into a fixed buffer inside the block, so no QByteArray is alive when
    // lua_pushstring runs. qstrncpy cuts a longer name to 255 bytes and ends it with a zero.
    char name[256] = {};
    {
        const QByteArray bytes = self->m_place.host.ProfileName(self->m_place.slot).toUtf8();
        qstrncpy(name, bytes.constData(), sizeof name);
    }
    lua_pushstring(L, name);
    return 1;
}

int Script::Trigger(lua_State* L) {
    Script* self = Self(L);
    PushBytes(L, QByteArrayView(self->m_place.host.Slot(self->m_place.slot)->moderation.trigger));
    return 1;
}

int Script::LogText(lua_State* L) {
    Script* self = Self(L);
    const QByteArrayView text = Checked(L, 1);
    {
        // At most the first 1024 bytes are decoded and logged, still under the per-call line limit
        // of Log.
        self->Log(ScriptColour, DecodeBytes(text.first(std::min<qsizetype>(text.size(), 1024)).toByteArray()));
    }
    return 0;
}

// Takes seconds and then the function, and returns the timer id. Ids count up from 1 for each
// script and are not reused, so cancelling an old id never stops a newer timer.
int Script::StartTimer(lua_State* L, bool repeat) {
    Script* self = Self(L);
    const lua_Number seconds = luaL_checknumber(L, 1);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    const char* name = repeat ? "every" : "after";
    // Written as a negation so that NaN, which fails every comparison, is refused too.
    if (!(seconds >= 1 && seconds <= 7 * 24 * 3600))
        return luaL_error(L, "bot.%s: from 1 second to a week", name);
    if (int(self->m_timers.size()) >= MaxTimers)
        return luaL_error(L, "bot.%s: at most %d timers a script", name, MaxTimers);
    lua_settop(L, 2);
    const int function = luaL_ref(L, LUA_REGISTRYINDEX);
    const int id = self->m_nextTimer++;
    {
        // The timer is a child of the Script and goes with it. A week is 604800000 ms, which fits
        // in int; 1.5 seconds gives 1500 ms.
        auto* timer = new QTimer(self);
        timer->setSingleShot(!repeat);
        timer->setInterval(int(seconds * 1000));
        // The lambda holds the id rather than the map entry, so a call that comes after the timer
        // is gone finds nothing in FireTimer.
        connect(timer, &QTimer::timeout, self, [self, id] { self->FireTimer(id); });
        timer->start();
        self->m_timers.emplace(id, Timer{timer, function});
    }
    lua_pushinteger(L, id);
    return 1;
}

int Script::After(lua_State* L) { return StartTimer(L, false); }
int Script::Every(lua_State* L) { return StartTimer(L, true); }

// An unknown or finished id is ignored. deleteLater is used because cancel may run inside this
// timer's own timeout.
int Script::Cancel(lua_State* L) {
    Script* self = Self(L);
    const lua_Integer id = luaL_checkinteger(L, 1);
    const auto found = self->m_timers.find(int(id));
    if (found == self->m_timers.end())
        return 0;
    const int function = found->second.function;
    found->second.timer->stop();
    found->second.timer->deleteLater();
    self->m_timers.erase(found);
    luaL_unref(L, LUA_REGISTRYINDEX, function);
    return 0;
}

int Script::MakeBotTable(lua_State* L) {
    // Runs inside a protected call: the table bot, its functions, an empty store, kept in the registry.
    Script* self = static_cast<Script*>(lua_touserdata(L, 1));
    const luaL_Reg functions[] = {
        {"on", &Script::On},          {"command", &Script::AddCommand}, {"say", &Script::Say},
        {"whisper", &Script::Whisper}, {"ban", &Script::Ban},            {"kick", &Script::Kick},
        {"tempban", &Script::TempBan}, {"level", &Script::Level},        {"users", &Script::Users},
        {"channel", &Script::Channel}, {"profile", &Script::Profile},    {"trigger", &Script::Trigger},
        {"log", &Script::LogText},     {"after", &Script::After},        {"every", &Script::Every},
        {"cancel", &Script::Cancel},   {nullptr, nullptr}};
    // std::size counts the sentinel too, so the size hint of 17 fields fits the 16 functions plus
    // store.
    lua_createtable(L, 0, int(std::size(functions)));
    // The Script pointer becomes upvalue 1 of every function, and Self reads it back.
    lua_pushlightuserdata(L, self);
    luaL_setfuncs(L, functions, 1);
    lua_createtable(L, 0, 0);
    lua_setfield(L, -2, "store");
    // One copy becomes the global bot. The other, popped by luaL_ref, stays in the registry, so
    // the store is still read and written through m_botTable even if the script replaces the
    // global.
    lua_pushvalue(L, -1);
    lua_setglobal(L, "bot");
    self->m_botTable = luaL_ref(L, LUA_REGISTRYINDEX);
    return 0;
}
