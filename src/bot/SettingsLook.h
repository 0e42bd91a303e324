#pragma once

#include "bot/moderation/ModerationSwitches.h"
#include "profiles/SettingsCache.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <vector>

class BotSlot;

// Each slot's settings file as the program reads it: the switches that the rules consult at every
// event, a value read when it is needed, and the whole of a slot's settings read again into its
// client (at a tab click, a connect from the menu, a try again, "reload").
class SettingsLook : public QObject {
    Q_OBJECT
public:
    // A settings file changed by another program counts from the first of the server's reads this
    // long after the last look at it; the program's own writes count at once.
    static constexpr qint64 LookMs = 500;

    explicit SettingsLook(const QString& programFolder);

    // The slot's settings file; slots are added in order, from slot 1.
    void AddSlot(int slot, const QString& path);
    // The path of a slot's file; for no slot, that of a profile without a name (never a file).
    QString Path(int slot) const;

    // The switches of the slot's settings file as they stand for the event being handled. The file
    // is looked at once for each read from the slot's connection (the events of one read arrived
    // together) and again after each settings write of this program, so a hand edit counts from
    // the next read on; it is parsed again only when it changed.
    const ModerationSwitches& Switches(const BotSlot& slot);
    // One value, from a file parsed only when it changed.
    QByteArray Read(int slot, const char* section, const char* key);

    // Copies the "Login" settings and the trigger into the slot's client.
    void ReadLogon(BotSlot& slot);
    // The logon settings, the realm password and the queue's wait, read again from the file:
    // false, with SettingsFailed, when a value cannot be used (the others were copied by then).
    bool ReadAll(BotSlot& slot);

signals:
    void SettingsRead(int slot);
    // reason names the setting, its value and what it takes.
    void SettingsFailed(int slot, const QString& reason);

private:
    struct SlotSwitches {
        QString path;
        ModerationSwitches switches;
        quint64 version = 0; // of the parse they were drawn from
        // When the file was last looked at: the connection's reads, the program's settings
        // writes and the clock at that moment.
        quint64 reads = 0;
        quint64 writes = 0;
        qint64 lookedAt = 0;
        bool looked = false;
    };
    QString m_programFolder;
    std::vector<SlotSwitches> m_slots; // by slot; slot 0 has none
    QElapsedTimer m_clock;
    SettingsCache m_cache;
};
