#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QtGlobal>

// The realm's message ids, named for the message (each is a request and its reply).
namespace RealmId {
enum : quint8 {
    Startup = 0x01,
    CharacterCreation = 0x02,
    CharacterLogon = 0x07,
    CharacterList = 0x19,
};
} // namespace RealmId

// Readers of the realm's messages, as the chat service's readers are (see ChatMessages.h); a
// realm message has a three-byte header.

// The realm startup reply (0x01): whether it says the startup went well.
bool ReadRealmStartupOk(QByteArrayView message);

// The DWORD that opens the body: the result of a character creation (0x02) or logon (0x07).
qint32 ReadRealmResult(QByteArrayView message);

// The character list (0x19): the names, as many as the list says and the message holds.
QList<QByteArray> ReadCharacterNames(QByteArrayView message);
