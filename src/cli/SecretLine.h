#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Reads one line of standard input that is a secret. When standard input is a terminal, the
// terminal stops echoing first, then the prompt goes to standard error, and echo comes back after
// the line (also when a signal ends the program meanwhile). Otherwise the line is read as it comes,
// without a prompt. The line's end is not part of it, and bytes past MaxSecret are dropped.
// Nothing when the input ends before a line.
inline constexpr qsizetype MaxSecret = 4096;
std::optional<QByteArray> ReadSecretLine(const QString& prompt);
