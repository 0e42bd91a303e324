#pragma once

#include <QByteArray>

// The chat service's 20-byte password hash: SHA-1's step loop with the words read and written
// little-endian, no padding or length block, and a different message schedule. Not a standard hash.
QByteArray HashData(const QByteArray& data);
