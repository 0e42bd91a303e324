#pragma once

#include <QtGlobal>

#include <functional>

// How long a bot waits before it tries a lost connection again: 5 s at first, twice as long after
// each try that did not last, at most 5 minutes, each wait spread at random by up to a fifth either
// way, so that many bots that lost the same server do not all come back at the same moment. A
// connection that stayed up for 10 minutes starts the waits over.
class ReconnectPolicy {
public:
    static constexpr int FirstWaitMs = 5000;
    static constexpr int LongestWaitMs = 300000;
    static constexpr qint64 SteadyMs = 600000;

    // random gives numbers in [0, 1); by default the system's.
    explicit ReconnectPolicy(std::function<double()> random = {});

    // The wait before the next try; the one after it is twice as long, up to the longest.
    int NextWaitMs();
    // The connection that ended had been up this long.
    void ConnectionEnded(qint64 upMs);
    void Reset();
    // Tries since the waits last started over.
    int Tries() const { return m_tries; }

    // Shorter waits, for tests.
    void SetWaits(int firstMs, int longestMs);

private:
    std::function<double()> m_random;
    int m_firstMs = FirstWaitMs;
    int m_longestMs = LongestWaitMs;
    int m_nextMs = FirstWaitMs;
    int m_tries = 0;
};
