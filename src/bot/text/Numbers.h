#pragma once

#include <QByteArray>

#include <optional>

// A number as the bot reads the numbers typed in chat or stored in a settings file: blanks around
// it are allowed, and a fraction is rounded to the nearest whole number, halves to the even
// neighbour (80.5 gives 80, 81.5 gives 82). Nothing for text that is not a finite number.
std::optional<qint64> RoundedNumber(const QByteArray& text);
