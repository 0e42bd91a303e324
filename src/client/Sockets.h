#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

// What the chat and the realm connection do alike with their sockets.

// How long a closing socket may take to flush what was written before it is cut off.
constexpr int CloseGraceMs = 5000;
// Bytes written but not yet taken by the server. A server that stops reading would otherwise make
// every keep-alive echo and line of text pile up without end.
constexpr qint64 MaxUnsentBytes = 1 << 20;

inline QString UnsentText() {
    return QStringLiteral("The server stopped taking what was sent to it (%1 bytes waiting); the connection "
                          "was closed.")
        .arg(MaxUnsentBytes);
}

// Writes the bytes, or nothing and false when they would pass the cap on unsent bytes.
inline bool WriteWithinCap(QTcpSocket* socket, const QByteArray& bytes) {
    if (socket->bytesToWrite() + bytes.size() > MaxUnsentBytes)
        return false;
    socket->write(bytes);
    return true;
}

// Lets a socket that we no longer listen to finish its writes, then frees it.
inline void Retire(QTcpSocket* socket) {
    socket->disconnect();
    QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    socket->disconnectFromHost();
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        socket->deleteLater();
        return;
    }
    QTimer::singleShot(CloseGraceMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
}
