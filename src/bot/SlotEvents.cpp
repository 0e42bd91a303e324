/*
 * Turns each signal of a slot's client into a call on the receivers that take that event, in the
 * order they were added. The arguments are packed into a ChannelEvent or passed as they come. Add
 * files each receiver under every bit of its Takes() mask. Remove replaces the receiver with null,
 * so that a dispatch already running skips it. Compact drops those nulls once no dispatch is
 * running. m_telling counts dispatches nested inside one another, because a receiver's reaction
 * can raise another of the client's signals while it is being told.
 */
#include "bot/SlotEvents.h"

#include "client/BNCS.h"

#include <algorithm>
#include <bit>

namespace {

// ChannelEvent holds references, so the fields an event lacks must refer to an array that outlives
// the event.
const QByteArray Empty;

} // namespace

template <class Call>
void SlotEvents::Tell(SlotEventReceiver::Event event, const Call& call) {
    // The event is a single bit, and its trailing-zero count indexes the table. Example:
    // TalkEvent, 1 << 5, gives index 5.
    std::vector<SlotEventReceiver*>& receivers = m_byEvent[size_t(std::countr_zero(quint32(event)))];
    ++m_telling;
    // Those added while it is told hear from the next event on.
    const size_t count = receivers.size();
    for (size_t i = 0; i < count; ++i)
        if (SlotEventReceiver* receiver = receivers[i])
            call(*receiver);
    // Only the outermost dispatch compacts, so no loop still running sees its vector shrink below
    // its index.
    if (--m_telling == 0 && m_removed)
        Compact();
}

SlotEvents::SlotEvents(BotSlot& slot, BNCS& client) : m_slot(slot) {
    using R = SlotEventReceiver;
    BotSlot& s = m_slot;
    connect(&client, &BNCS::JoinedChannel, this, [this, &s, &client](const QByteArray& channel) {
        // The client takes the channel's name as its own only after this event.
        client.CurrentChannel = channel;
        Tell(R::ChannelEnteredEvent, [&](R& r) { r.ChannelEntered(s, channel); });
    });
    connect(&client, &BNCS::ShowUser, this,
            [this, &s](const QByteArray& user, const QByteArray& product, qint32 ping, qint32 flags) {
                // The client gives ping before flags, and the event stores them the other way
                // round, as flags then ping.
                const ChannelEvent event{user, Empty, product, flags, ping};
                Tell(R::UserShownEvent, [&](R& r) { r.UserShown(s, event); });
            });
    connect(&client, &BNCS::UserJoin, this,
            [this, &s](const QByteArray& user, const QByteArray& product, qint32 ping, qint32 flags) {
                const ChannelEvent event{user, Empty, product, flags, ping};
                Tell(R::UserJoinedEvent, [&](R& r) { r.UserJoined(s, event); });
            });
    connect(&client, &BNCS::UserLeave, this, [this, &s](const QByteArray& user) {
        // A leave carries only the name, so product is empty and flags and ping stay 0.
        const ChannelEvent event{user, Empty, Empty};
        Tell(R::UserLeftEvent, [&](R& r) { r.UserLeft(s, event); });
    });
    connect(&client, &BNCS::UserFlagUpdate, this,
            [this, &s](qint32 flags, const QByteArray& user, const QByteArray& product) {
                const ChannelEvent event{user, Empty, product, flags};
                Tell(R::UserFlagsEvent, [&](R& r) { r.UserFlagsChanged(s, event); });
            });
    connect(&client, &BNCS::ReceivedText, this,
            [this, &s](const QByteArray& user, const QByteArray& text, qint32 flags, qint32 ping) {
                // This signal's arguments come as flags then ping, matching the event's order.
                const ChannelEvent event{user, text, Empty, flags, ping};
                Tell(R::TalkEvent, [&](R& r) { r.Talk(s, event); });
            });
    connect(&client, &BNCS::UserEmote, this, [this, &s](const QByteArray& user, const QByteArray& text) {
        const ChannelEvent event{user, text, Empty};
        Tell(R::EmoteEvent, [&](R& r) { r.Emote(s, event); });
    });
    connect(&client, &BNCS::GetWhisper, this, [this, &s](const QByteArray& user, const QByteArray& text) {
        const ChannelEvent event{user, text, Empty};
        Tell(R::WhisperFromEvent, [&](R& r) { r.WhisperFrom(s, event); });
    });
    connect(&client, &BNCS::SentWhisper, this, [this, &s](const QByteArray& user, const QByteArray& text) {
        const ChannelEvent event{user, text, Empty};
        Tell(R::WhisperToEvent, [&](R& r) { r.WhisperTo(s, event); });
    });
    connect(&client, &BNCS::SentText, this,
            [this, &s](const QByteArray& text) { Tell(R::BotSaidEvent, [&](R& r) { r.BotSaid(s, text); }); });
    connect(&client, &BNCS::Info, this,
            [this, &s](const QByteArray& text) { Tell(R::InfoEvent, [&](R& r) { r.Info(s, text); }); });
    connect(&client, &BNCS::AdminBroadcast, this, [this, &s](const QByteArray& text) {
        Tell(R::BroadcastEvent, [&](R& r) { r.Broadcast(s, text); });
    });
    connect(&client, &BNCS::BNetError, this,
            [this, &s](const QByteArray& text) { Tell(R::ErrorEvent, [&](R& r) { r.Error(s, text); }); });

    connect(&client, &BNCS::Connecting, this,
            [this, &s] { Tell(R::ConnectingEvent, [&](R& r) { r.Connecting(s); }); });
    connect(&client, &BNCS::Connected, this,
            [this, &s] { Tell(R::ConnectedEvent, [&](R& r) { r.Connected(s); }); });
    connect(&client, &BNCS::SOCKS4Response, this, [this, &s](const QByteArray& answer) {
        Tell(R::ProxyEvent, [&](R& r) { r.ProxyAnswered(s, answer); });
    });
    connect(&client, &BNCS::LoggedIn, this, [this, &s] { Tell(R::LoggedOnEvent, [&](R& r) { r.LoggedOn(s); }); });
    // The key-exchange logon answers with a text: success, or why not.
    connect(&client, &BNCS::WAR3Login, this, [this, &s](const QByteArray& result) {
        // Only this exact text counts as success. It goes out as the same LoggedOnEvent as
        // LoggedIn, so receivers cannot tell the two logons apart.
        if (result == "Logged in!") {
            Tell(R::LoggedOnEvent, [&](R& r) { r.LoggedOn(s); });
            return;
        }
        // "Incorrect password!" becomes WrongPassword and any other text becomes Other; the
        // server's text is passed along either way.
        const LogonRefusal why =
            result == "Incorrect password!" ? LogonRefusal::WrongPassword : LogonRefusal::Other;
        Tell(R::LogonRefusedEvent, [&](R& r) { r.LogonRefused(s, why, result); });
    });
    connect(&client, &BNCS::AccountDoesntExist, this, [this, &s] {
        // This signal carries no text, so receivers get an empty array.
        Tell(R::LogonRefusedEvent, [&](R& r) { r.LogonRefused(s, LogonRefusal::NoSuchAccount, Empty); });
    });
    connect(&client, &BNCS::AccountClosed, this, [this, &s](const QByteArray& reason) {
        Tell(R::LogonRefusedEvent, [&](R& r) { r.LogonRefused(s, LogonRefusal::AccountClosed, reason); });
    });
    connect(&client, &BNCS::Disconnected, this,
            [this, &s] { Tell(R::DisconnectedEvent, [&](R& r) { r.Disconnected(s); }); });
    connect(&client, &BNCS::SocketError, this, [this, &s](const QString& description) {
        Tell(R::SocketErrorEvent, [&](R& r) { r.SocketError(s, description); });
    });
}

// Only bits 0 to EventCount - 1 of the mask are used. A receiver added twice is told twice per
// event.
void SlotEvents::Add(SlotEventReceiver* receiver) {
    m_receivers.push_back(receiver);
    const quint32 takes = receiver->Takes();
    for (int event = 0; event < SlotEventReceiver::EventCount; ++event)
        if (takes & (1u << event))
            m_byEvent[size_t(event)].push_back(receiver);
}

// Every occurrence of the receiver is removed. In the event tables it is replaced with null rather
// than erased, so the indexes of a dispatch in progress stay valid.
void SlotEvents::Remove(SlotEventReceiver* receiver) {
    std::erase(m_receivers, receiver);
    for (std::vector<SlotEventReceiver*>& receivers : m_byEvent)
        std::replace(receivers.begin(), receivers.end(), receiver, static_cast<SlotEventReceiver*>(nullptr));
    m_removed = true;
    if (m_telling == 0)
        Compact();
}

void SlotEvents::Compact() {
    for (std::vector<SlotEventReceiver*>& receivers : m_byEvent)
        std::erase(receivers, nullptr);
    m_removed = false;
}
