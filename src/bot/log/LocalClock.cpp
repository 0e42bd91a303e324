#include "bot/log/LocalClock.h"

#include <QDateTime>

LocalClock::Reading LocalClock::Now() { return At(QDateTime::currentMSecsSinceEpoch()); }

LocalClock::Reading LocalClock::At(qint64 utcMs) {
    if (m_secondStart < 0 || utcMs < m_secondStart || utcMs >= m_secondStart + 1000) {
        m_secondStart = utcMs - ((utcMs % 1000) + 1000) % 1000;
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(m_secondStart, Qt::LocalTime);
        m_date = local.date();
        m_time = local.time();
    }
    // Within one second: no midnight and no change of offset falls inside it.
    return {m_date, m_time.addMSecs(int(utcMs - m_secondStart))};
}
