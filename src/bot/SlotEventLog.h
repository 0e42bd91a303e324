#pragma once

#include "bot/SlotEvents.h"
#include "bot/log/ActivityLog.h"

#include <QObject>

#include <functional>

class BotSlot;
class LogonScheduler;
class ReconnectSupervisor;
class SettingsLook;
class SlotTimers;

// Words what happens to a slot as lines of its log: every event of its client, and what the parts
// that act for it (logons, tries again, timers, its queue, roster and log file) have to say. Each
// line opens with the slot's "(n) ". The rules word their own lines; this gives them the prefix.
class SlotEventLog : public QObject, public SlotEventReceiver {
    Q_OBJECT
public:
    using Write = std::function<void(int slot, const QList<LogPiece>& pieces)>;

    SlotEventLog(SettingsLook& settings, Write write);

    // Words what the slot's parts say: its client's other answers, its rules, queue, roster, file.
    void AddSlot(BotSlot& slot);
    // Words what the program-wide parts say of a slot.
    void Watch(LogonScheduler& logons, ReconnectSupervisor& reconnects, SlotTimers& timers);

    // One line of the slot's log in one colour, after the prefix.
    void Line(int slot, LogRgb colour, const QString& text);

    quint32 Takes() const override {
        return ChannelEnteredEvent | UserJoinedEvent | UserLeftEvent | TalkEvent | EmoteEvent | WhisperFromEvent | WhisperToEvent | BotSaidEvent |
               InfoEvent | BroadcastEvent | ErrorEvent | ConnectingEvent | ConnectedEvent | LoggedOnEvent |
               LogonRefusedEvent | DisconnectedEvent | SocketErrorEvent;
    }
    void ChannelEntered(BotSlot& slot, const QByteArray& channel) override;
    // With "Show Channel Talk" on, the users the rules let in, and their leaving: a raid that the
    // rules ban fills the log with their bans only.
    void UserJoined(BotSlot& slot, const ChannelEvent& user) override;
    void UserLeft(BotSlot& slot, const ChannelEvent& user) override;
    void Talk(BotSlot& slot, const ChannelEvent& line) override;
    void Emote(BotSlot& slot, const ChannelEvent& line) override;
    void WhisperFrom(BotSlot& slot, const ChannelEvent& line) override;
    void WhisperTo(BotSlot& slot, const ChannelEvent& line) override;
    void BotSaid(BotSlot& slot, const QByteArray& text) override;
    void Info(BotSlot& slot, const QByteArray& text) override;
    void Broadcast(BotSlot& slot, const QByteArray& text) override;
    void Error(BotSlot& slot, const QByteArray& text) override;
    void Connecting(BotSlot& slot) override;
    void Connected(BotSlot& slot) override;
    void LoggedOn(BotSlot& slot) override;
    void LogonRefused(BotSlot& slot, LogonRefusal why, const QByteArray& text) override;
    void Disconnected(BotSlot& slot) override;
    void SocketError(BotSlot& slot, const QString& description) override;

private:
    SettingsLook& m_settings;
    Write m_write;
};

// The server's notice that a user was banned: servers of today say "<name> has been banned by
// <operator>." and never "was banned".
bool IsBanNotice(const QByteArray& message);
