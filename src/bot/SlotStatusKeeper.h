#pragma once

#include "bot/SlotEvents.h"
#include "bot/SlotStatus.h"

#include <QObject>

class BotSlot;

// Keeps each slot's status (BotSlot::status) from its client's events, and how many bots are in
// a channel.
class SlotStatusKeeper : public QObject, public SlotEventReceiver {
    Q_OBJECT
public:
    int InChannel() const { return m_inChannel; }

    quint32 Takes() const override {
        return ChannelEnteredEvent | ErrorEvent | ConnectingEvent | ProxyEvent | LoggedOnEvent | LogonRefusedEvent |
               DisconnectedEvent | SocketErrorEvent;
    }
    void ChannelEntered(BotSlot& slot, const QByteArray& channel) override;
    // Errors said on a connection that stays up (a chat command refused) change nothing.
    void Error(BotSlot& slot, const QByteArray& text) override;
    void Connecting(BotSlot& slot) override { Set(slot, {SlotState::Connecting, {}, {}}); }
    void ProxyAnswered(BotSlot& slot, const QByteArray& answer) override { Error(slot, answer); }
    void LoggedOn(BotSlot& slot) override { Set(slot, {SlotState::LoggedOn, {}, {}}); }
    // The logon cannot go on, whether or not the connection stays.
    void LogonRefused(BotSlot& slot, LogonRefusal why, const QByteArray& text) override;
    void Disconnected(BotSlot& slot) override;
    void SocketError(BotSlot& slot, const QString& description) override {
        Set(slot, {SlotState::Error, {}, description});
    }

signals:
    void Changed(int slot);

private:
    void Set(BotSlot& slot, const SlotStatus& status);

    int m_inChannel = 0; // slots whose status is InChannel
};
