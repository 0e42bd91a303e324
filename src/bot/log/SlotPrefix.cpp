#include "bot/log/SlotPrefix.h"

#include <deque>

const QString& SlotPrefix(int slot) {
    // A deque keeps the ones made where they are as it grows.
    static std::deque<QString> made;
    static const QString none;
    if (slot < 0)
        return none;
    while (size_t(slot) >= made.size())
        made.push_back(QStringLiteral("(%1) ").arg(made.size()));
    return made[size_t(slot)];
}
