/*
 * Gives a slot's timers their pacing at construction, finds its moderation lists by file name, and
 * turns its bound-profile entries into profile names.
 */
#include "bot/BotSlot.h"

#include "bot/text/TextCodec.h"

#include <QLockFile>

BotSlot::BotSlot(int index, QObject* parent) : QObject(parent), Index(index) {
    // The output queue sends one line every 500 ms, two a second; the mass-join and flood timers
    // repeat each second, while the reconnect, temporary-ban and logon timers fire once per start.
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

ModerationList* BotSlot::ListOf(const char* fileName) {
    const QByteArrayView file(fileName);
    // Compares text, not pointers, so any string equal to a ListFileName constant finds its list;
    // a name outside these six gives nullptr.
    for (const auto& [name, list] : {std::pair<const char*, ModerationList*>{ListFileName::Database, &userDatabase},
                                     {ListFileName::Banned, &bannedNames},
                                     {ListFileName::TagBan, &tagBans},
                                     {ListFileName::Phraseban, &phraseBans},
                                     {ListFileName::Locked, &lockedNames},
                                     {ListFileName::Safelist, &safelist}})
        if (file == name)
            return list;
    return nullptr;
}

QStringList BotSlot::BoundProfileNames() const {
    QStringList names;
    for (const QByteArray& entry : std::as_const(boundProfiles))
        names.append(DecodeBytes(entry));
    return names;
}
