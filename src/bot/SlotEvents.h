#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <array>
#include <vector>

class BNCS;
class BotSlot;

// A user of the channel as an event tells of them. What the event does not carry is empty or 0.
struct ChannelEvent {
    const QByteArray& name;
    const QByteArray& text;    // what the user said or whispered
    const QByteArray& product; // the statstring's first four bytes
    qint32 flags = 0;
    qint32 ping = 0;
    // Set by the channel's guard, the first receiver: the user joined and was let in, or left and
    // had been on the roster.
    mutable bool listed = false;
};

// Why a logon did not go through.
enum class LogonRefusal { NoSuchAccount, AccountClosed, WrongPassword, Other };

// Takes events of a slot's client. Takes() says which ones: a receiver is asked only for those,
// so that a flood of talk costs nothing in the receivers that do not listen to talk.
class SlotEventReceiver {
public:
    enum Event : quint32 {
        ChannelEnteredEvent = 1u << 0,
        UserShownEvent = 1u << 1, // in the channel when the bot arrived
        UserJoinedEvent = 1u << 2,
        UserLeftEvent = 1u << 3,
        UserFlagsEvent = 1u << 4,
        TalkEvent = 1u << 5,
        EmoteEvent = 1u << 6,
        WhisperFromEvent = 1u << 7,
        WhisperToEvent = 1u << 8,
        BotSaidEvent = 1u << 9,
        InfoEvent = 1u << 10,
        BroadcastEvent = 1u << 11,
        ErrorEvent = 1u << 12,
        ConnectingEvent = 1u << 13,
        ConnectedEvent = 1u << 14,
        ProxyEvent = 1u << 15,
        LoggedOnEvent = 1u << 16,
        LogonRefusedEvent = 1u << 17,
        DisconnectedEvent = 1u << 18,
        SocketErrorEvent = 1u << 19,
    };
    static constexpr int EventCount = 20;

    virtual ~SlotEventReceiver() = default;
    virtual quint32 Takes() const = 0;

    // The channel. The client's CurrentChannel is the new channel by the time it is told.
    virtual void ChannelEntered(BotSlot&, const QByteArray& /*channel*/) {}
    virtual void UserShown(BotSlot&, const ChannelEvent&) {}
    virtual void UserJoined(BotSlot&, const ChannelEvent&) {}
    virtual void UserLeft(BotSlot&, const ChannelEvent&) {}
    virtual void UserFlagsChanged(BotSlot&, const ChannelEvent&) {}
    virtual void Talk(BotSlot&, const ChannelEvent&) {}
    virtual void Emote(BotSlot&, const ChannelEvent&) {}
    virtual void WhisperFrom(BotSlot&, const ChannelEvent&) {}
    virtual void WhisperTo(BotSlot&, const ChannelEvent&) {}
    // What the bot said in the channel.
    virtual void BotSaid(BotSlot&, const QByteArray& /*text*/) {}
    // The server's words: information, a broadcast of its administrators, an error.
    virtual void Info(BotSlot&, const QByteArray& /*text*/) {}
    virtual void Broadcast(BotSlot&, const QByteArray& /*text*/) {}
    virtual void Error(BotSlot&, const QByteArray& /*text*/) {}

    // The connection.
    virtual void Connecting(BotSlot&) {}
    virtual void Connected(BotSlot&) {}
    virtual void ProxyAnswered(BotSlot&, const QByteArray& /*answer*/) {}
    virtual void LoggedOn(BotSlot&) {}
    // text: the server's answer, or the reason an account was closed.
    virtual void LogonRefused(BotSlot&, LogonRefusal, const QByteArray& /*text*/) {}
    virtual void Disconnected(BotSlot&) {}
    virtual void SocketError(BotSlot&, const QString& /*description*/) {}
};

// The one way the events of a slot's client reach the rest of the program: each event goes to the
// receivers that take it, in the order they were added. The host adds the channel's guard (the
// roster and the moderation rules) first, then the log, then the connection's keepers; any further
// receiver comes after those.
class SlotEvents : public QObject {
    Q_OBJECT
public:
    SlotEvents(BotSlot& slot, BNCS& client);

    // At the end of the order. A receiver is not owned; it is removed before it goes.
    void Add(SlotEventReceiver* receiver);
    // Also while an event is being told: the receiver is not asked again.
    void Remove(SlotEventReceiver* receiver);

private:
    template <class Call>
    void Tell(SlotEventReceiver::Event event, const Call& call);
    void Compact();

    BotSlot& m_slot;
    std::vector<SlotEventReceiver*> m_receivers;
    // For each event, the receivers that take it, in order.
    std::array<std::vector<SlotEventReceiver*>, SlotEventReceiver::EventCount> m_byEvent;
    int m_telling = 0;      // events being told, one inside another
    bool m_removed = false; // a receiver went while one was being told
};
