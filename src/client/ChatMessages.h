#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

// Readers of the chat service's messages. Each takes one whole message as framed (header
// included) and says what it holds, without acting on it; a field that the message is too short
// to hold reads as zero or empty.

// A chat event (0x0F): a user shown, joining, leaving or talking, a whisper, information, an error.
struct ChatEvent {
    qint32 id = 0;
    qint32 flags = 0;
    qint32 ping = 0;
    QByteArray username;
    QByteArray text;
};
ChatEvent ReadChatEvent(QByteArrayView message);
