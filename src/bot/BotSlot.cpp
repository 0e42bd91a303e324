#include "bot/BotSlot.h"

#include "bot/TextCodec.h"

BotSlot::BotSlot(int index, QObject* parent) : QObject(parent), Index(index) {
    tmrQueue.setInterval(500);
    tmrLoad.setInterval(1000);
    tmrFlood.setInterval(1000);
    tmrReconnect.setSingleShot(true);
}

QStringList BotSlot::BoundProfiles() const {
    QStringList names;
    for (const QByteArray& entry : lMerger)
        names.append(DecodeBytes(entry));
    return names;
}
