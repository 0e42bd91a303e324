/*
 * Reads a whole number from chat or settings text: trims it, parses a double, rounds halves to
 * even, and refuses non-finite or out-of-range values.
 */
#include "bot/text/Numbers.h"

#include <cmath>

std::optional<qint64> RoundedNumber(const QByteArray& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    // The default rounding mode rounds halves to even.
    const double rounded = std::nearbyint(value);
    if (std::fabs(rounded) > 9.0e18)
        return std::nullopt;
    return qint64(rounded);
}
