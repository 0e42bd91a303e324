#include "bot/BotSlot.h"

BotSlot::BotSlot(int index, QObject* parent) : QObject(parent), Index(index) {
    tmrQueue.setInterval(500);
    tmrLoad.setInterval(1000);
    tmrFlood.setInterval(1000);
}
