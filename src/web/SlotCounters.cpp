#include "web/SlotCounters.h"

#include "bot/BotHost.h"
#include "bot/BotSlot.h"

SlotCounters::SlotCounters(BotHost& host) : m_host(host) {
    for (int slot = 1; slot <= m_host.SlotCount(); ++slot)
        Watch(slot);
    connect(&m_host, &BotHost::SlotAdded, this, &SlotCounters::Watch);
    connect(&m_host, &BotHost::PiecesLogged, this, &SlotCounters::OnPiecesLogged);
}

void SlotCounters::Watch(int slot) {
    if (size_t(slot) >= m_rosterChanges.size()) {
        m_rosterChanges.resize(size_t(slot) + 1);
        m_lineNumbers.resize(size_t(slot) + 1);
    }
    BotSlot* s = m_host.Slot(slot);
    if (!s)
        return;
    // halcyon-cli has no roster view: the panel takes each change, so that the next is told too.
    connect(&s->roster, &Roster::Changed, this, [this, s, slot] {
        s->roster.TakeChange();
        ++m_rosterChanges[size_t(slot)];
    });
}

void SlotCounters::OnPiecesLogged(int slot, QTime time, const QList<LogPiece>& pieces) {
    // The start-up log has no place on the page.
    if (slot <= 0 || size_t(slot) >= m_lineNumbers.size())
        return;
    emit LineLogged(slot, ++m_lineNumbers[size_t(slot)], time, pieces);
}
