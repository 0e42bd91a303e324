#pragma once

#include "bot/log/ActivityLog.h"

#include <QStringList>

// Each row of a log as its runs' text, time stamp left out.
inline QStringList LogTexts(const ActivityLog& log) {
    QStringList rows;
    for (int row = 0; row < log.rowCount(); ++row) {
        QString text;
        for (const ActivityLog::Run& run : log.RowRuns(row))
            text += run.text;
        rows << text;
    }
    return rows;
}
