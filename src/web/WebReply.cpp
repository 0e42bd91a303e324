/*
 * Builds JSON answers: Json and Error both write their object through JsonBytes as compact text,
 * and only Error changes the default 200 status.
 */
#include "web/WebReply.h"

#include <QJsonDocument>

QByteArray JsonBytes(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

WebReply WebReply::Json(const QJsonObject& object) {
    WebReply reply;
    reply.body = JsonBytes(object);
    return reply;
}

WebReply WebReply::Error(int status, const QString& text) {
    WebReply reply;
    reply.status = status;
    reply.body = JsonBytes({{QStringLiteral("error"), text}});
    return reply;
}
