#include "bot/BotSlot.h"

#include "bot/TextCodec.h"

#include <QLockFile>

BotSlot::BotSlot(int index, QObject* parent) : QObject(parent), Index(index) {
    tmrQueue.setInterval(500);
    tmrLoad.setInterval(1000);
    tmrFlood.setInterval(1000);
    tmrReconnect.setSingleShot(true);
    answerClock.start();
}

BotSlot::~BotSlot() = default;

QStringList BotSlot::BoundProfiles() const {
    QStringList names;
    for (const QByteArray& entry : std::as_const(lMerger))
        names.append(DecodeBytes(entry));
    return names;
}
