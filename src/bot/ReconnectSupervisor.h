#pragma once

#include "bot/SlotEvents.h"

#include <QObject>
#include <QString>

class BotSlot;
class LogonScheduler;
class SettingsLook;

// Connects and disconnects bots at the operator's word, and tries a lost connection again when
// the profile's "Reconnect" switch is on: after the waits of the slot's ReconnectPolicy, never
// after an answer that trying again cannot change (a refused password, an account that does not
// exist or is closed), and not once the account keeps being logged on elsewhere.
class ReconnectSupervisor : public QObject, public SlotEventReceiver {
    Q_OBJECT
public:
    // A connection that the server ends this soon after the logon, this many times in a row, is not
    // tried again.
    static constexpr qint64 ShortSessionMs = 60000;
    static constexpr int ShortSessionsToStop = 3;

    ReconnectSupervisor(SettingsLook& settings, LogonScheduler& logons);

    // Watches the slot's reconnect timer.
    void AddSlot(BotSlot& slot);
    // The operator's connect: its settings read again first when asked; a pending try again is
    // dropped and the waits start over.
    void Connect(BotSlot& slot, bool readSettings);
    // The operator's disconnect: no try again follows.
    void Disconnect(BotSlot& slot);

    quint32 Takes() const override {
        return LoggedOnEvent | LogonRefusedEvent | ErrorEvent | DisconnectedEvent | SocketErrorEvent;
    }
    void LoggedOn(BotSlot& slot) override;
    void LogonRefused(BotSlot& slot, LogonRefusal why, const QByteArray&) override;
    void Error(BotSlot& slot, const QByteArray& text) override;
    void Disconnected(BotSlot& slot) override { ConnectionLost(slot); }
    void SocketError(BotSlot& slot, const QString&) override { ConnectionLost(slot); }

signals:
    void TryingAgain(int slot, int waitMs, int tries);
    // Said only when the profile wants its connection tried again.
    void NotTryingAgain(int slot, const QString& why);

private:
    void ConnectionLost(BotSlot& slot);
    void StopRetrying(BotSlot& slot, const QString& why);
    // Whether the slot's profile has its "Reconnect" switch on, read at this moment.
    bool ReconnectOn(const BotSlot& slot);

    SettingsLook& m_settings;
    LogonScheduler& m_logons;
};
