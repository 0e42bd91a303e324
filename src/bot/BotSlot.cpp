#include "bot/BotSlot.h"

#include "bot/text/TextCodec.h"

#include <QLockFile>

BotSlot::BotSlot(int index, QObject* parent) : QObject(parent), Index(index) {
    queueTimer.setInterval(500);
    massJoinTimer.setInterval(1000);
    floodTimer.setInterval(1000);
    reconnectTimer.setSingleShot(true);
    tempBanTimer.setSingleShot(true);
    logonTimer.setSingleShot(true);
    logonTimer.setInterval(LogonTimeoutMs);
    moderation.clock.start();
}

BotSlot::~BotSlot() = default;

QStringList BotSlot::BoundProfileNames() const {
    QStringList names;
    for (const QByteArray& entry : std::as_const(boundProfiles))
        names.append(DecodeBytes(entry));
    return names;
}
