/*
 * Derives each slot's status from the client events it takes and stores it on the slot. It emits
 * Changed only when the status really differs, and it keeps a count of slots that are in a
 * channel.
 */
#include "bot/SlotStatusKeeper.h"

#include "bot/BotSlot.h"
#include "bot/text/TextCodec.h"

void SlotStatusKeeper::ChannelEntered(BotSlot& slot, const QByteArray& channel) {
    Set(slot, {SlotState::InChannel, DecodeBytes(channel), {}});
}

void SlotStatusKeeper::Error(BotSlot& slot, const QByteArray& text) {
    // A server error replaces the status only while the client is offline, so an error during a
    // session leaves "In channel" standing.
    if (!slot.bncs.IsOnline)
        Set(slot, {SlotState::Error, {}, DecodeBytes(text)});
}

void SlotStatusKeeper::LogonRefused(BotSlot& slot, LogonRefusal why, const QByteArray& text) {
    switch (why) {
    case LogonRefusal::NoSuchAccount: Set(slot, {SlotState::Error, {}, QStringLiteral("Account doesn't exist!")}); break;
    case LogonRefusal::AccountClosed: Set(slot, {SlotState::Error, {}, AccountClosedText(text)}); break;
    case LogonRefusal::WrongPassword:
    case LogonRefusal::Other: Set(slot, {SlotState::Error, {}, DecodeBytes(text)}); break;
    }
}

void SlotStatusKeeper::Disconnected(BotSlot& slot) {
    // A disconnect the operator asked for means Offline; any other disconnect is an error.
    if (slot.operatorDisconnect)
        Set(slot, {SlotState::Offline, {}, {}});
    else
        Set(slot, {SlotState::Error, {}, QStringLiteral("Disconnected by the server.")});
}

void SlotStatusKeeper::Set(BotSlot& slot, const SlotStatus& status) {
    // The users of a channel are known only while the bot is in it.
    if (status.state != SlotState::InChannel)
        slot.roster.Clear();
    if (slot.status == status)
        return;
    // The count moves by +1 on entering a channel and by -1 on leaving one. A move from one
    // channel to another gives 1 - 1 = 0.
    m_inChannel += int(status.state == SlotState::InChannel) - int(slot.status.state == SlotState::InChannel);
    slot.status = status;
    emit Changed(slot.Index);
}
