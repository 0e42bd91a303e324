#pragma once

#include "bot/SlotEvents.h"

#include <QObject>

#include <deque>

class BotSlot;

// Lets a few bots log on at a time: a server with a short queue of connections to accept lets
// hundreds that come at once hang. A logon's turn ends with the server's answer, with the end of
// the connection, or when the server has not answered within the slot's logon timer.
class LogonScheduler : public QObject, public SlotEventReceiver {
    Q_OBJECT
public:
    static constexpr int MaxInFlight = 8;

    // Watches the slot's logon timer.
    void AddSlot(BotSlot& slot);
    // Connects the slot's client once fewer than MaxInFlight bots are logging on, else queues it.
    void Start(BotSlot& slot);
    // The operator ended the slot's wait for its turn.
    void Cancel(BotSlot& slot);
    int InFlight() const { return m_inFlight; }

    quint32 Takes() const override {
        return LoggedOnEvent | LogonRefusedEvent | ErrorEvent | DisconnectedEvent | SocketErrorEvent;
    }
    // Any answer to the logon, or the end of the connection, ends the logon's turn.
    void LoggedOn(BotSlot& slot) override { End(slot); }
    void LogonRefused(BotSlot& slot, LogonRefusal, const QByteArray&) override { End(slot); }
    void Error(BotSlot& slot, const QByteArray&) override { End(slot); }
    void Disconnected(BotSlot& slot) override { End(slot); }
    void SocketError(BotSlot& slot, const QString&) override { End(slot); }

signals:
    // The slot waits for its turn while so many others log on.
    void Waiting(int slot, int inFlight);
    // The server took the connection and never answered: it is given up as a lost connection.
    void NoAnswer(int slot, double seconds);

private:
    void End(BotSlot& slot);

    std::deque<BotSlot*> m_waiting;
    int m_inFlight = 0;
};
