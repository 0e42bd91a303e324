/*
 * Computes reconnect waits that double and are spread at random, from a random source that can be
 * given, by default Qt's global generator.
 */
#include "bot/Reconnect.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

ReconnectPolicy::ReconnectPolicy(std::function<double()> random) : m_random(std::move(random)) {
    if (!m_random)
        m_random = [] { return QRandomGenerator::global()->generateDouble(); };
}

int ReconnectPolicy::NextWaitMs() {
    const int base = m_nextMs;
    // Each call returns the current base and doubles the next one, capped: the defaults give 5000,
    // 10000, 20000 and on up to 300000 ms before the spread.
    m_nextMs = std::min(m_longestMs, base * 2);
    ++m_tries;
    // A fifth either way: from 0.8 to 1.2 times the wait.
    const double spread = 0.8 + 0.4 * std::clamp(m_random(), 0.0, 1.0);
    return int(std::lround(base * spread));
}

void ReconnectPolicy::ConnectionEnded(qint64 upMs) {
    if (upMs >= SteadyMs)
        Reset();
}

void ReconnectPolicy::Reset() {
    m_nextMs = m_firstMs;
    m_tries = 0;
}

void ReconnectPolicy::SetWaits(int firstMs, int longestMs) {
    m_firstMs = firstMs;
    m_longestMs = longestMs;
    Reset();
}
