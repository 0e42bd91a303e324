#include "client/ChatMessages.h"

#include "packet/Conversions.h"

namespace {

qint32 DwordAt(QByteArrayView message, qsizetype at) {
    return message.size() >= at + 4 ? qint32(ReadLE32(message.data() + at)) : 0;
}

// The zero-terminated string at *at (the rest of the message without a zero); *at moves past it.
QByteArray StringAt(QByteArrayView message, qsizetype* at) {
    if (*at >= message.size()) {
        *at = message.size();
        return {};
    }
    const QByteArrayView rest = message.sliced(*at);
    const qsizetype zero = rest.indexOf('\0');
    const QByteArrayView string = zero < 0 ? rest : rest.first(zero);
    *at += string.size() + 1;
    return string.toByteArray();
}

} // namespace

ChatEvent ReadChatEvent(QByteArrayView message) {
    ChatEvent event;
    event.id = DwordAt(message, 4);
    event.flags = DwordAt(message, 8);
    event.ping = DwordAt(message, 12);
    qsizetype at = 28;
    event.username = StringAt(message, &at);
    event.text = StringAt(message, &at);
    return event;
}
