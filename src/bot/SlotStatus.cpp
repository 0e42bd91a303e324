/*
 * Words a slot's status as one line for the operator, and supplies the closed-account wording that
 * the log and the status share.
 */
#include "bot/SlotStatus.h"

#include "bot/text/TextCodec.h"

QString SlotStatus::Text() const {
    switch (state) {
    case SlotState::Offline: return QStringLiteral("Offline");
    case SlotState::Connecting: return QStringLiteral("Connecting...");
    case SlotState::LoggedOn: return QStringLiteral("Logged on, not in a channel");
    case SlotState::InChannel: return QStringLiteral("In channel: ") + channel;
    case SlotState::Error: return QStringLiteral("Error: ") + error;
    }
    // Reached only for a value outside the enum; such a value gives an empty line.
    return {};
}

QString AccountClosedText(const QByteArray& reason) {
    // Without a reason, the sentence ends at "closed" with no colon.
    return reason.isEmpty() ? QStringLiteral("This account is closed.")
                            : QStringLiteral("This account is closed: ") + DecodeBytes(reason);
}
