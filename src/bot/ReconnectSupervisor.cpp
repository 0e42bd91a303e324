/*
 * Drives a slot's connects and its tries after lost connections: the operator's Connect and each
 * tick of the reconnect timer both go through the LogonScheduler, while disconnect and socket
 * error events feed ConnectionLost, which starts the timer with the wait from the slot's
 * ReconnectPolicy. The retryStopped flag, shared with the timer's handler, blocks every try until
 * the operator connects again.
 */
#include "bot/ReconnectSupervisor.h"

#include "bot/BotSlot.h"
#include "bot/LogonScheduler.h"
#include "bot/SettingsLook.h"

ReconnectSupervisor::ReconnectSupervisor(SettingsLook& settings, LogonScheduler& logons)
    : m_settings(settings), m_logons(logons) {}

void ReconnectSupervisor::AddSlot(BotSlot& slot) {
    BotSlot* s = &slot;
    // The flag is checked again when the timer fires, and the settings are read anew before each
    // try so edits to the profile apply.
    connect(&slot.reconnectTimer, &QTimer::timeout, this, [this, s] {
        if (s->retryStopped)
            return;
        m_settings.ReadAll(*s);
        m_logons.Start(*s);
    });
}

void ReconnectSupervisor::Connect(BotSlot& slot, bool readSettings) {
    slot.reconnectTimer.stop();
    slot.retryStopped = false;
    slot.reconnect.Reset();
    slot.shortSessions = 0;
    if (readSettings)
        m_settings.ReadAll(slot);
    m_logons.Start(slot);
}

void ReconnectSupervisor::Disconnect(BotSlot& slot) {
    // The operator's disconnection is not a lost connection.
    slot.retryStopped = true;
    slot.reconnectTimer.stop();
    m_logons.Cancel(slot);
    // Set only while the client disconnects, so code run from that call can see that the end was
    // asked for.
    slot.operatorDisconnect = true;
    slot.bncs.Disconnect();
    slot.operatorDisconnect = false;
    slot.queueTimer.stop();
}

void ReconnectSupervisor::LoggedOn(BotSlot& slot) { slot.loggedOnSince.start(); }

void ReconnectSupervisor::LogonRefused(BotSlot& slot, LogonRefusal why, const QByteArray&) {
    switch (why) {
    case LogonRefusal::WrongPassword: StopRetrying(slot, QStringLiteral("the password was refused")); break;
    case LogonRefusal::NoSuchAccount: StopRetrying(slot, QStringLiteral("the account does not exist")); break;
    case LogonRefusal::AccountClosed: StopRetrying(slot, QStringLiteral("the account is closed")); break;
    // Other refusals leave retrying on; the next lost connection schedules a try.
    case LogonRefusal::Other: break;
    }
}

void ReconnectSupervisor::Error(BotSlot& slot, const QByteArray& text) {
    // Only this exact server text stops retrying.
    if (text == "Invalid password!")
        StopRetrying(slot, QStringLiteral("the password was refused"));
}

bool ReconnectSupervisor::ReconnectOn(const BotSlot& slot) {
    return m_settings.Read(slot.Index, "Settings", "Reconnect") == "True";
}

void ReconnectSupervisor::StopRetrying(BotSlot& slot, const QString& why) {
    // NotTryingAgain is emitted only on the first stop, and only when the profile would otherwise
    // try again.
    const bool wasRetrying = !slot.retryStopped;
    slot.retryStopped = true;
    slot.reconnectTimer.stop();
    if (wasRetrying && ReconnectOn(slot))
        emit NotTryingAgain(slot.Index, why);
}

void ReconnectSupervisor::ConnectionLost(BotSlot& slot) {
    if (slot.loggedOnSince.isValid()) {
        const qint64 upMs = slot.loggedOnSince.elapsed();
        slot.reconnect.ConnectionEnded(upMs);
        slot.loggedOnSince.invalidate();
        // Pushed off again and again soon after logging on: another program uses the account.
        slot.shortSessions = upMs < ShortSessionMs ? slot.shortSessions + 1 : 0;
        if (slot.shortSessions >= ShortSessionsToStop) {
            StopRetrying(slot, QStringLiteral("the account keeps being logged on elsewhere"));
            return;
        }
    }
    // A lost connection may say so twice (an error, then the end): one try is enough.
    if (slot.retryStopped || slot.reconnectTimer.isActive() || !ReconnectOn(slot))
        return;
    const int waitMs = slot.reconnect.NextWaitMs();
    slot.reconnectTimer.start(waitMs);
    emit TryingAgain(slot.Index, waitMs, slot.reconnect.Tries());
}
