#pragma once

#include <QDate>
#include <QTime>

// The local date and time of day for stamping log lines. Finding the zone's offset can look at the
// zone's file on disk, so it is found once a second, not for every line of a flood: offsets only
// ever change at a whole second.
class LocalClock {
public:
    struct Reading {
        QDate date;
        QTime time;
    };
    Reading Now();
    // The same for a moment in milliseconds since the epoch (UTC).
    Reading At(qint64 utcMs);

private:
    qint64 m_secondStart = -1; // UTC milliseconds at the start of the second read last
    QDate m_date;
    QTime m_time;
};
