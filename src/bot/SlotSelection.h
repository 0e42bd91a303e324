#pragma once

#include <QObject>

// The slot that the menus, the input line and the views on show act on: the selected tab's, or 0
// while no profile is loaded. Every consumer follows Selected, so none can act on another slot
// than the one on show.
class SlotSelection : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    int Current() const { return m_current; }
    // Emits Selected also when the slot was selected already: selecting again is an act of its own.
    void Select(int slot) {
        m_current = slot;
        emit Selected(slot);
    }

signals:
    void Selected(int slot);

private:
    int m_current = 0;
};
