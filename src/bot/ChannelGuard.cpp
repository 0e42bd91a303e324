/*
 * Routes a slot's channel events to its roster and its join and talk rules, wires each slot's
 * mass-join and flood timers, and hands server info lines to the ban-notice callback.
 */
#include "bot/ChannelGuard.h"

#include "bot/BotSlot.h"
#include "bot/SettingsLook.h"

ChannelGuard::ChannelGuard(SettingsLook& settings, BanNotice banNotice)
    : m_settings(settings), m_banNotice(std::move(banNotice)) {}

void ChannelGuard::AddSlot(BotSlot& slot) {
    BotSlot* s = &slot;
    connect(&slot.massJoinTimer, &QTimer::timeout, this, [s] { s->joinModeration.OnMassJoinTick(); });
    // The flood timer only raises a mark, for the talk rules to read.
    connect(&slot.floodTimer, &QTimer::timeout, this, [s] { s->moderation.floodMarked = true; });
}

// Entering a channel empties the roster, so the listing of users that follows fills it afresh.
void ChannelGuard::ChannelEntered(BotSlot& slot, const QByteArray&) { slot.roster.Clear(); }

void ChannelGuard::UserShown(BotSlot& slot, const ChannelEvent& user) {
    slot.roster.ShowUser(user.name, user.ping, user.flags, user.product);
}

void ChannelGuard::UserJoined(BotSlot& slot, const ChannelEvent& user) {
    user.listed =
        slot.joinModeration.OnUserJoin(m_settings.Switches(slot), user.name, user.ping, user.flags, user.product);
}

void ChannelGuard::UserLeft(BotSlot& slot, const ChannelEvent& user) {
    user.listed = slot.roster.Leave(user.name);
    // The flood-ban switch is passed as a call, so the settings are looked up only if the leave
    // rules ask for it.
    slot.talkModeration.OnLeave(user.name, [this, &slot] { return m_settings.Switches(slot).floodBan; });
}

void ChannelGuard::UserFlagsChanged(BotSlot& slot, const ChannelEvent& user) {
    slot.roster.UpdateUser(user.name, user.flags, user.product);
}

void ChannelGuard::Talk(BotSlot& slot, const ChannelEvent& line) { slot.talkModeration.OnTalk(line.name, line.text); }

void ChannelGuard::WhisperFrom(BotSlot& slot, const ChannelEvent& line) {
    if (m_settings.Switches(slot).whisperCommands)
        slot.talkModeration.OnWhisper(line.name, line.text);
}

void ChannelGuard::Disconnected(BotSlot& slot) { slot.queueTimer.stop(); }
