#pragma once

#include "scripting/LuaSandbox.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <deque>
#include <map>
#include <vector>

class AddedCommands;
class BotHost;
class Command;

// The events a script's handler can take, by the names scripts use.
enum class ScriptEvent { Join, Leave, Talk, Emote, Whisper, Channel, Connected, Disconnected, Ban, Count };

// What a handler is told of an event; what the event does not carry stays empty or 0.
struct ScriptEventFields {
    QByteArrayView name;
    QByteArrayView text;
    QByteArrayView product;
    qint32 flags = 0;
    qint32 ping = 0;
};

// Where a script runs: its slot, and where its commands go.
struct ScriptPlace {
    BotHost& host;
    int slot;
    AddedCommands& commands;
};

// One script file of a slot, in a sandbox of its own. It registers handlers, commands and timers
// through the table "bot" while its file runs and later; each call into it has the sandbox's
// budget. Every error is a red line with the file, line and message; ten within a minute switch
// it off until it is loaded again. Its table bot.store is kept in a file beside it.
class Script : public QObject {
    Q_OBJECT
public:
    enum class State { Running, Off, Failed };

    static constexpr int FailuresToSwitchOff = 10;
    static constexpr qint64 MaxFileBytes = 1 << 20;
    static constexpr qint64 MaxStoreBytes = 1 << 20;
    static constexpr int MaxTimers = 100;
    static constexpr int MaxHandlersPerEvent = 16;
    // What one call may put into the log and into the output queue.
    static constexpr int MaxLogLinesPerCall = 20;
    static constexpr int MaxActionsPerCall = 20;
    static constexpr int StoreSaveDelayMs = 5000;

    Script(const ScriptPlace& place, const QString& path, QObject* parent = nullptr);
    // Saves the store; its commands and timers go with it.
    ~Script() override;

    // Reads the file and runs it; a script that fails to load is Failed, with a red line.
    void Start();
    // Until it is loaded again: its handlers, commands and timers stop.
    void SwitchOff(const QString& why);

    QString FileName() const { return m_fileName; }
    State CurrentState() const { return m_state; }
    // "running", "off" or "failed to load", as the commands, the window and the panel say it.
    const char* StateText() const;
    QString LastError() const { return m_lastError; }
    bool Takes(ScriptEvent event) const { return m_state == State::Running && !m_handlers[size_t(event)].empty(); }
    void Tell(ScriptEvent event, const ScriptEventFields& fields);
    // Writes the store now if it may have changed since it was last written.
    void SaveStore();
    std::size_t MemoryUsed() const { return m_lua.MemoryUsed(); }

    // The store's file for a script file.
    static QString StorePath(const QString& scriptPath);
    // The level the operator's commands run with, and so the actions of handlers and timers.
    static constexpr int OwnAccess = 100;

private:
    struct Timer {
        QTimer* timer;
        int function; // registry reference
    };

    // Calls the function below its arguments; a failure counts towards switching the script off.
    bool Protected(int arguments, int results);
    void Failed(const QString& message);
    void Log(quint32 colour, const QString& text);
    void RunCommand(int function, Command& command);
    void FireTimer(int id);
    void StopTimers();
    void LoadStore();
    static int MakeBotTable(lua_State* L);

    // The functions of the table bot.
    static int On(lua_State* L);
    static int AddCommand(lua_State* L);
    static int Say(lua_State* L);
    static int Whisper(lua_State* L);
    static int Ban(lua_State* L);
    static int Kick(lua_State* L);
    static int TempBan(lua_State* L);
    static int Level(lua_State* L);
    static int Users(lua_State* L);
    static int Channel(lua_State* L);
    static int Profile(lua_State* L);
    static int Trigger(lua_State* L);
    static int LogText(lua_State* L);
    static int After(lua_State* L);
    static int Every(lua_State* L);
    static int Cancel(lua_State* L);
    static int StartTimer(lua_State* L, bool repeat);
    static int Act(lua_State* L, const char* command);
    // Takes one more action of this call, or says that the call has used its share.
    bool TakeAction();

    ScriptPlace m_place;
    QString m_path;
    QString m_fileName;
    LuaSandbox m_lua;
    State m_state = State::Failed;
    QString m_lastError;
    std::deque<QDateTime> m_failures; // within the last minute
    std::array<std::vector<int>, size_t(ScriptEvent::Count)> m_handlers; // registry references
    std::map<int, Timer> m_timers;
    int m_nextTimer = 1;
    int m_botTable = 0;            // registry reference of the table bot
    Command* m_command = nullptr;  // the command being run, whose speaker the actions act for
    int m_logLinesLeft = 0;        // of this call
    int m_actionsLeft = 0;
    bool m_storeChanged = false;
    bool m_storeTooLarge = false;  // said once, until a save works again
    QByteArray m_storeDigest;      // of the text last written
    QTimer m_storeSave;
};
