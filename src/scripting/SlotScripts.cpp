/*
 * Keeps one slot's Lua scripts in step with the Scripts folder of its profile and passes the
 * slot's events to them. A change to a file or folder restarts a single-shot timer, so a burst of
 * changes ends in one Rescan. Rescan unloads files that went, loads new or changed ones through
 * Load and resets the watched paths. m_scripts is keyed by file name, and each entry remembers the
 * modification time and size seen when it was loaded. Listen registers this receiver with the
 * slot's events only while a script runs, and each path that can start or stop a script calls it
 * afterwards.
 */
#include "scripting/SlotScripts.h"

#include "bot/BotHost.h"
#include "bot/BotSlot.h"
#include "bot/SlotEventLog.h"
#include "profiles/ProfileName.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The events this receiver asks the slot for through Takes; each has a handler below that turns it
// into a ScriptEvent.
constexpr quint32 EventsTaken = SlotEventReceiver::ChannelEnteredEvent | SlotEventReceiver::UserJoinedEvent |
                                SlotEventReceiver::UserLeftEvent | SlotEventReceiver::TalkEvent |
                                SlotEventReceiver::EmoteEvent | SlotEventReceiver::WhisperFromEvent |
                                SlotEventReceiver::InfoEvent | SlotEventReceiver::LoggedOnEvent |
                                SlotEventReceiver::DisconnectedEvent;

// At most this many scripts a profile: a folder is the operator's, but each script costs a state.
constexpr int MaxScripts = 64;

} // namespace

SlotScripts::SlotScripts(BotHost& host, int slot, AddedCommands& commands, QObject* parent)
    : QObject(parent), m_host(host), m_slot(slot), m_commands(commands),
      m_folder(ProfileFile(host.ProgramFolder(), host.ProfileName(slot), "Scripts")) {
    // Every change restarts the timer: three saves 100 ms apart give one Rescan, SettleMs after
    // the last.
    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleMs);
    connect(&m_settle, &QTimer::timeout, this, &SlotScripts::Rescan);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_settle, qOverload<>(&QTimer::start));
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, &m_settle, qOverload<>(&QTimer::start));
}

SlotScripts::~SlotScripts() {
    // The receiver is removed only if it was registered, and only when the slot still exists.
    if (m_listening)
        if (BotSlot* slot = m_host.Slot(m_slot))
            slot->events.Remove(this);
}

void SlotScripts::Rescan() {
    // The profile's folder too: a "Scripts" folder made later is seen.
    const QString profileFolder = QFileInfo(m_folder).absolutePath();
    QStringList watched{profileFolder};
    QStringList files;
    const QDir folder(m_folder);
    if (folder.exists()) {
        watched << m_folder;
        files = folder.entryList({QStringLiteral("*.lua")}, QDir::Files | QDir::Readable, QDir::Name);
        // The files come sorted by name, so the cut keeps the first 64 names: of 70 files, the
        // last six by name are ignored.
        if (files.size() > MaxScripts) {
            m_host.LogLine(m_slot, LogColour::Red,
                           QStringLiteral("Only the first %1 scripts of %2 are loaded.").arg(MaxScripts).arg(files.size()));
            files = files.mid(0, MaxScripts);
        }
    }
    // A script whose file is gone, unreadable or past the limit is destroyed by erase, which
    // unloads it.
    for (auto it = m_scripts.begin(); it != m_scripts.end();) {
        if (files.contains(it->first)) {
            ++it;
            continue;
        }
        m_host.LogLine(m_slot, LogColour::Yellow, QStringLiteral("Script %1 is unloaded.").arg(it->first));
        it = m_scripts.erase(it);
    }
    for (const QString& name : files) {
        const QFileInfo info(folder.filePath(name));
        watched << info.filePath();
        const auto found = m_scripts.find(name);
        // The same time and the same size count as unchanged; otherwise the script is loaded
        // again, and m_scripts[name] makes a new entry for a new file.
        if (found != m_scripts.end() && found->second.modified == info.lastModified() && found->second.size == info.size())
            continue;
        Load(name, m_scripts[name]);
    }
    // Only the difference is applied to the watcher, and a path that does not exist is never
    // added.
    const QStringList old = m_watcher.files() + m_watcher.directories();
    for (const QString& path : old)
        if (!watched.contains(path))
            m_watcher.removePath(path);
    for (const QString& path : watched)
        if (!old.contains(path) && QFileInfo::exists(path))
            m_watcher.addPath(path);
    Listen();
}

void SlotScripts::Load(const QString& fileName, Loaded& entry) {
    const QFileInfo info(QDir(m_folder).filePath(fileName));
    // Read before the reset, for the "reloaded" wording of the log line.
    const bool again = entry.script != nullptr;
    entry.script.reset(); // saves its store first, and its commands go
    // The time and size are kept even when the new script fails to start, so Rescan does not try
    // it again until its file changes.
    entry.modified = info.lastModified();
    entry.size = info.size();
    entry.script = std::make_unique<Script>(ScriptPlace{m_host, m_slot, m_commands}, info.filePath());
    entry.script->Start();
    if (entry.script->CurrentState() == Script::State::Running)
        m_host.LogLine(m_slot, LogColour::Green,
                       QStringLiteral("Script %1 is %2.").arg(fileName, again ? QStringLiteral("reloaded") : QStringLiteral("loaded")));
}

void SlotScripts::Listen() {
    bool any = false;
    for (const auto& [name, entry] : m_scripts)
        any = any || entry.script->CurrentState() == Script::State::Running;
    BotSlot* slot = m_host.Slot(m_slot);
    // With no slot, m_listening keeps its value and a later call tries again.
    if (!slot || any == m_listening)
        return;
    m_listening = any;
    if (any)
        slot->events.Add(this);
    else
        slot->events.Remove(this);
}

SlotScripts::Loaded* SlotScripts::Find(const QByteArray& name) {
    // "greet" and "greet.lua" both find greet.lua; the name is read as UTF-8.
    QString fileName = QString::fromUtf8(name);
    if (!fileName.endsWith(QLatin1String(".lua")))
        fileName += QStringLiteral(".lua");
    const auto found = m_scripts.find(fileName);
    return found == m_scripts.end() ? nullptr : &found->second;
}

bool SlotScripts::Reload(const QByteArray& name) {
    Loaded* entry = Find(name);
    if (!entry)
        return false;
    // The script is loaded again even if its file is unchanged; Listen follows because the new
    // script may or may not be running.
    Load(entry->script->FileName(), *entry);
    Listen();
    return true;
}

bool SlotScripts::SwitchOff(const QByteArray& name) {
    Loaded* entry = Find(name);
    if (!entry)
        return false;
    entry->script->SwitchOff(QStringLiteral("by command"));
    Listen();
    return true;
}

std::vector<const Script*> SlotScripts::Scripts() const {
    std::vector<const Script*> scripts;
    // Stopped scripts are included too; the map keeps them in name order.
    for (const auto& [name, entry] : m_scripts)
        scripts.push_back(entry.script.get());
    return scripts;
}

quint32 SlotScripts::Takes() const { return EventsTaken; }

void SlotScripts::Tell(ScriptEvent event, const ScriptEventFields& fields) {
    // Each script gets only the events it takes.
    for (auto& [name, entry] : m_scripts)
        if (entry.script->Takes(event))
            entry.script->Tell(event, fields);
    Listen(); // the last running script may have been switched off
}

void SlotScripts::TellUser(ScriptEvent event, const ChannelEvent& e) {
    char code[4];
    Tell(event, {e.name, e.text, Roster::ProductOf(e.product, code), e.flags, e.ping});
}

void SlotScripts::ChannelEntered(BotSlot&, const QByteArray& channel) {
    ScriptEventFields fields;
    fields.name = channel;
    Tell(ScriptEvent::Channel, fields);
}

void SlotScripts::UserJoined(BotSlot&, const ChannelEvent& e) {
    // A user the rules turned away is no guest of the scripts.
    if (e.listed)
        TellUser(ScriptEvent::Join, e);
}

void SlotScripts::UserLeft(BotSlot&, const ChannelEvent& e) {
    if (e.listed)
        TellUser(ScriptEvent::Leave, e);
}

// What a locked user says is ignored altogether, by the scripts too.
void SlotScripts::Talk(BotSlot& slot, const ChannelEvent& e) {
    if (!slot.lockedNames.Contains(e.name))
        TellUser(ScriptEvent::Talk, e);
}

void SlotScripts::Emote(BotSlot& slot, const ChannelEvent& e) {
    if (!slot.lockedNames.Contains(e.name))
        TellUser(ScriptEvent::Emote, e);
}

void SlotScripts::WhisperFrom(BotSlot& slot, const ChannelEvent& e) {
    if (!slot.lockedNames.Contains(e.name))
        TellUser(ScriptEvent::Whisper, e);
}

void SlotScripts::Info(BotSlot&, const QByteArray& text) {
    if (!IsBanNotice(text))
        return;
    // The name is the text up to the first space: "abc was banned" gives the name "abc", with the
    // whole line as the text; a notice without a space uses all of it as the name.
    const qsizetype space = text.indexOf(' ');
    ScriptEventFields fields;
    fields.name = QByteArrayView(text).first(space < 0 ? text.size() : space);
    fields.text = text;
    Tell(ScriptEvent::Ban, fields);
}

void SlotScripts::LoggedOn(BotSlot&) { Tell(ScriptEvent::Connected, {}); }
void SlotScripts::Disconnected(BotSlot&) { Tell(ScriptEvent::Disconnected, {}); }
