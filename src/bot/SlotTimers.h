#pragma once

#include "bot/SlotEvents.h"

#include <QObject>

#include <functional>

class BotSlot;
class SettingsLook;

// The timers that act for a slot by themselves: lifting the temporary bans that end, and saying
// the profile's announcement. Each runs only while what it does can be done: the bans are lifted in
// the home channel only (arriving there lifts every ban that ended meanwhile), the announcement is
// said only while the bot is logged on.
class SlotTimers : public QObject, public SlotEventReceiver {
    Q_OBJECT
public:
    // Writes the slot's temporary bans to their file once some ended; false (said in the log) when
    // it could not.
    using SaveTempBans = std::function<bool(BotSlot&)>;

    SlotTimers(SettingsLook& settings, SaveTempBans save);

    // Watches the slot's timers.
    void AddSlot(BotSlot& slot);
    // Sets the temporary bans' timer for the next end, while the bot is in its home channel.
    void ScheduleTempBans(BotSlot& slot);
    // Lifts ("/unban" through the queue) the bans that ended, in the home channel only.
    void LiftEndedTempBans(BotSlot& slot);
    // The announcement's timer, as the profile's "Announce" and "Announce Every" stand now.
    void ScheduleAnnouncement(BotSlot& slot);

    quint32 Takes() const override { return ChannelEnteredEvent | DisconnectedEvent | SocketErrorEvent; }
    void ChannelEntered(BotSlot& slot, const QByteArray&) override;
    void Disconnected(BotSlot& slot) override { Stop(slot); }
    void SocketError(BotSlot& slot, const QString&) override { Stop(slot); }

signals:
    void TempBanEnded(int slot, const QByteArray& name);

private:
    void Stop(BotSlot& slot);

    SettingsLook& m_settings;
    SaveTempBans m_save;
};
