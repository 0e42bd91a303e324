#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <utility>

// The answer to one request, before ReplyWriter adds the headers that every answer carries.
struct WebReply {
    int status = 200;
    QByteArray type = "application/json";
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;
    qint64 delayMs = 0; // held back this long first (a wrong token's answer)

    static WebReply Json(const QJsonObject& object);
    // {"error": text}, which the page shows.
    static WebReply Error(int status, const QString& text);
    static WebReply NotFound() { return Error(404, QStringLiteral("Not found.")); }
};

// An object as compact JSON text.
QByteArray JsonBytes(const QJsonObject& object);
