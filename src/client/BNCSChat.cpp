#include "client/BNCS.h"

#include <algorithm>
#include <cstring>

namespace {

// A buffer kept between events is at most this large: a client of a thousand bots keeps two each.
constexpr qsizetype MaxKeptEventBytes = 1024;

// A receiver that keeps the bytes shares the buffer, and the next event then gets a fresh one.
const QByteArray& CopyInto(QByteArray& buffer, QByteArrayView bytes) {
    if (buffer.isDetached() && buffer.capacity() >= bytes.size() && buffer.capacity() <= MaxKeptEventBytes) {
        buffer.resize(bytes.size());
        if (!bytes.isEmpty())
            std::memcpy(buffer.data(), bytes.data(), size_t(bytes.size()));
    } else {
        buffer = bytes.toByteArray();
    }
    return buffer;
}

} // namespace

void BNCS::HandleChatEvent(const ChatEvent& event) {
    // Copies, not references: a receiver may start another event of this client before it returns.
    const QByteArray username = CopyInto(m_eventName, event.username);
    const qint32 flags = event.flags;
    const qint32 ping = event.ping;
    auto text = [&] { return CopyInto(m_eventText, event.text); };
    // A user's product: the first four bytes of the statstring. The last one is kept, since a
    // channel's users (and a flood's bots) mostly share it: a join then copies no bytes.
    auto product = [&] {
        const QByteArrayView code = event.text.first(std::min<qsizetype>(4, event.text.size()));
        if (code != m_lastProduct)
            m_lastProduct = code.toByteArray();
        return m_lastProduct;
    };

    switch (event.id) {
    case 0x01: emit ShowUser(username, product(), ping, flags); break;
    case 0x02: emit UserJoin(username, product(), ping, flags); break;
    case 0x03: emit UserLeave(username); break;
    case 0x04: emit GetWhisper(username, text()); break;
    case 0x05: emit ReceivedText(username, text(), flags, ping); break;
    case 0x06: emit AdminBroadcast(text()); break;
    case 0x07: {
        const QByteArray channel = text();
        emit JoinedChannel(channel);
        CurrentChannel = channel;
        break;
    }
    case 0x09: emit UserFlagUpdate(flags, username, product(), ping); break;
    case 0x0A: emit SentWhisper(username, text()); break;
    case 0x0D:
    case 0x0E:
    case 0x0F:
    case 0x13: emit BNetError(text()); break;
    case 0x12: emit Info(text()); break;
    case 0x17: emit UserEmote(username, text()); break;
    default: break;
    }
}

void BNCS::SendText(const QByteArray& typed) {
    QByteArray text = typed;
    if (IsDiablo2()) {
        // Names of that product are addressed with a leading asterisk.
        text.replace("/w ", "/w *");
        text.replace("/msg ", "/msg *");
        text.replace("/whisper ", "/whisper *");
    }
    m_out.InsertNTString(text);
    m_out.SendPacket(ChatId::ChatCommand);
    if (!text.startsWith('/'))
        emit SentText(text, Username);
}
