/*
 * Limits how many slots wait on a logon answer at once, queueing the rest in arrival order and
 * starting them as logons end.
 */
#include "bot/LogonScheduler.h"

#include "bot/BotSlot.h"

void LogonScheduler::AddSlot(BotSlot& slot) {
    BotSlot* s = &slot;
    connect(&slot.logonTimer, &QTimer::timeout, this, [this, s] {
        // The wait in seconds: 30000 ms is reported as 30.
        emit NoAnswer(s->Index, s->logonTimer.interval() / 1000.0);
        s->bncs.Disconnect();
    });
}

void LogonScheduler::Start(BotSlot& slot) {
    if (slot.waitingToLogOn)
        return;
    // A slot already in flight restarts its logon without taking a second place in the count.
    if (!slot.logonInFlight && m_inFlight >= MaxInFlight) {
        slot.waitingToLogOn = true;
        m_waiting.push_back(&slot);
        emit Waiting(slot.Index, m_inFlight);
        return;
    }
    if (!slot.logonInFlight) {
        slot.logonInFlight = true;
        ++m_inFlight;
    }
    slot.logonTimer.start();
    slot.bncs.Connect();
}

void LogonScheduler::Cancel(BotSlot& slot) { slot.waitingToLogOn = false; }

void LogonScheduler::End(BotSlot& slot) {
    slot.logonTimer.stop();
    if (!slot.logonInFlight)
        return;
    slot.logonInFlight = false;
    --m_inFlight;
    // Cancelled entries stay queued and are skipped here, so one freed place may pass over several
    // before starting a slot.
    while (!m_waiting.empty() && m_inFlight < MaxInFlight) {
        BotSlot* next = m_waiting.front();
        m_waiting.pop_front();
        // One whose wait the operator ended is passed over.
        if (next->waitingToLogOn) {
            next->waitingToLogOn = false;
            Start(*next);
        }
    }
}
