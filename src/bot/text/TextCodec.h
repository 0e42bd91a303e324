#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Bytes from the wire or a list file as text for display: UTF-8 where they are valid UTF-8 (newer
// clients send it), else Windows-1252.
QString DecodeBytes(const QByteArray& bytes);
// The same, added to the end of a text: a line of talk is built without a string of its own per
// part.
void AppendDecoded(QString& text, QByteArrayView bytes);
// What the operator types goes out as UTF-8.
QByteArray EncodeTyped(const QString& text);
// A field that showed DecodeBytes(original): unchanged text gives back the original bytes, so that
// reading and saving a value never changes it; edited text goes out as UTF-8.
QByteArray EncodeEdited(const QString& text, const QByteArray& original);
