#include "client/RealmMessages.h"

#include "packet/Conversions.h"
#include "packet/MessageReader.h"

namespace {

constexpr qsizetype HeaderSize = 3;

} // namespace

bool ReadRealmStartupOk(QByteArrayView message) { return message.size() > HeaderSize && message.at(HeaderSize) == 0; }

qint32 ReadRealmResult(QByteArrayView message) {
    return message.size() >= HeaderSize + 4 ? qint32(ReadLE32(message.data() + HeaderSize)) : 0;
}

QList<QByteArray> ReadCharacterNames(QByteArrayView message) {
    // WORD characters asked for, DWORD characters on the account, WORD entries that follow;
    // each entry: DWORD expiry, name, status string.
    MessageReader reader;
    reader.Load(message.toByteArray());
    reader.Advance(HeaderSize);
    reader.ReadWORD();
    reader.ReadDWORD();
    const int count = quint16(reader.ReadWORD());
    QList<QByteArray> names;
    for (int i = 0; i < count && reader.HasBytes(1); ++i) {
        reader.DropIfShort(4);
        reader.ReadDWORD();
        names.append(reader.ReadNTString());
        reader.ReadNTString();
    }
    return names;
}
