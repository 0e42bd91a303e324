#pragma once

#include "bot/SlotEvents.h"

#include <QObject>

#include <functional>

class BotSlot;
class SettingsLook;

// The first to hear a slot's channel: keeps its roster and runs the join, talk and leave rules
// before anything else sees the event. A ban notice of the server drops the banned user's queued
// bans (in every slot, through the callback given).
class ChannelGuard : public QObject, public SlotEventReceiver {
    Q_OBJECT
public:
    using BanNotice = std::function<void(const QByteArray& notice)>;

    ChannelGuard(SettingsLook& settings, BanNotice banNotice);

    // Watches the slot's mass-join and flood timers.
    void AddSlot(BotSlot& slot);

    quint32 Takes() const override {
        return ChannelEnteredEvent | UserShownEvent | UserJoinedEvent | UserLeftEvent | UserFlagsEvent | TalkEvent |
               WhisperFromEvent | InfoEvent | DisconnectedEvent;
    }
    void ChannelEntered(BotSlot& slot, const QByteArray&) override;
    void UserShown(BotSlot& slot, const ChannelEvent& user) override;
    void UserJoined(BotSlot& slot, const ChannelEvent& user) override;
    void UserLeft(BotSlot& slot, const ChannelEvent& user) override;
    void UserFlagsChanged(BotSlot& slot, const ChannelEvent& user) override;
    void Talk(BotSlot& slot, const ChannelEvent& line) override;
    // A whispered command line, when the profile takes them.
    void WhisperFrom(BotSlot& slot, const ChannelEvent& line) override;
    void Info(BotSlot&, const QByteArray& text) override { m_banNotice(text); }
    // Queued lines wait for the next connection.
    void Disconnected(BotSlot& slot) override;

private:
    SettingsLook& m_settings;
    BanNotice m_banNotice;
};
