#pragma once

#include "support/ChannelBot.h"

#include <QFile>

// The bot of ChannelBot with a user database of every level that matters, and a way to run one
// command line and see exactly what it queued and logged.
class CommandTest : public ChannelBot {
protected:
    void SetUp() override {
        ChannelBot::SetUp();
        slot->userDatabase.Assign({"Owner 100", "Admin 90", "Mod 80", "Op 70", "Kicker 60", "Friend 20", "Reader 10",
                          "Guest 5", "Low 4", "NoLevel", "Word abc", "Half 80.5", "Odd 79.5", "Even 78.5",
                          "Huge 40000", "Twice 10", "twice 100"});
    }

    struct Outcome {
        QList<QByteArray> queued;
        QStringList logged; // "rrggbb:text"
    };

    // The line as the speaker typed it in the channel, handed to the processor as the talk-time
    // handler hands it.
    Outcome Run(const QByteArray& speaker, const QByteArray& line) {
        const qsizetype queued = slot->outputQueue.size();
        const int rows = slot->activityLog.rowCount();
        commands.HandleCommand(1, speaker, line);
        Outcome out;
        out.queued = Queued().mid(queued);
        for (int row = rows; row < slot->activityLog.rowCount(); ++row) {
            QStringList runs;
            for (const ActivityLog::Run& run : slot->activityLog.RowRuns(row))
                runs << QStringLiteral("%1:").arg(run.colour & 0xFFFFFF, 6, 16, QLatin1Char('0')) + run.text;
            out.logged << runs.join(u'|');
        }
        return out;
    }

    QByteArray File(const QString& profile, const char* name) const {
        QFile file(ProfileFile(dir.path(), profile, name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    QByteArray Own(const char* name) const { return File("alpha", name); }

};
