#pragma once

#include "bot/SlotEvents.h"
#include "scripting/Script.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

#include <map>
#include <memory>

class AddedCommands;
class BotHost;

// The scripts of one slot: the "*.lua" files of the "Scripts" folder in its profile's folder,
// loaded in name order, loaded again when a file changes and unloaded when it goes. It tells them
// the slot's events after the moderation rules and the log have had them, and only while a script
// runs: a profile without scripts does not pay for them.
class SlotScripts : public QObject, public SlotEventReceiver {
    Q_OBJECT
public:
    // Files are read again this long after the last change seen, so that a save in steps is one change.
    static constexpr int SettleMs = 300;

    SlotScripts(BotHost& host, int slot, AddedCommands& commands, QObject* parent = nullptr);
    ~SlotScripts() override;

    QString Folder() const { return m_folder; }
    // Compares the folder with what is loaded: loads what is new or changed, unloads what went.
    void Rescan();
    // By file name, with or without ".lua"; false when there is no such script.
    bool Reload(const QByteArray& name);
    bool SwitchOff(const QByteArray& name);
    // The scripts in name order.
    std::vector<const Script*> Scripts() const;

    quint32 Takes() const override;
    void ChannelEntered(BotSlot&, const QByteArray& channel) override;
    void UserJoined(BotSlot&, const ChannelEvent& event) override;
    void UserLeft(BotSlot&, const ChannelEvent& event) override;
    void Talk(BotSlot&, const ChannelEvent& event) override;
    void Emote(BotSlot&, const ChannelEvent& event) override;
    void WhisperFrom(BotSlot&, const ChannelEvent& event) override;
    void Info(BotSlot&, const QByteArray& text) override;
    void LoggedOn(BotSlot&) override;
    void Disconnected(BotSlot&) override;

private:
    struct Loaded {
        std::unique_ptr<Script> script;
        QDateTime modified;
        qint64 size = 0;
    };

    void Tell(ScriptEvent event, const ScriptEventFields& fields);
    void TellUser(ScriptEvent event, const ChannelEvent& e);
    Loaded* Find(const QByteArray& name);
    void Load(const QString& fileName, Loaded& entry);
    void Listen();

    BotHost& m_host;
    int m_slot;
    AddedCommands& m_commands;
    QString m_folder;
    std::map<QString, Loaded> m_scripts; // by file name
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    bool m_listening = false;
};
