#include "bot/SlotStatus.h"

QString SlotStatus::Text() const {
    switch (state) {
    case SlotState::Offline: return QStringLiteral("Offline");
    case SlotState::Connecting: return QStringLiteral("Connecting...");
    case SlotState::LoggedOn: return QStringLiteral("Logged on, not in a channel");
    case SlotState::InChannel: return QStringLiteral("In channel: ") + channel;
    case SlotState::Error: return QStringLiteral("Error: ") + error;
    }
    return {};
}
