#include "bot/ActivityLog.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// A row as "stamp|colour:text|colour:text".
std::string Render(const ActivityLog& log, int row) {
    QString out = log.RowTimeStamp(row);
    for (const ActivityLog::Run& run : log.RowRuns(row))
        out += QStringLiteral("|%1:").arg(run.colour, 8, 16, QLatin1Char('0')) + run.text.toString();
    return out.toStdString();
}

const QTime Noon(12, 0, 5);

} // namespace

TEST(ActivityLog, LineIsTimeStampThenPiecesInOrder) {
    ActivityLog log;
    log.Append({{LogColour::Yellow, "(2) Joined channel: "}, {LogColour::White, "Op Halcyon"}}, Noon);
    ASSERT_EQ(log.rowCount(), 1);
    const std::string stamp = ActivityLog::TimeStamp(Noon).toStdString();
    EXPECT_EQ(Render(log, 0), stamp + "|ffffff00:(2) Joined channel: |ffffffff:Op Halcyon");
    EXPECT_EQ(log.data(log.index(0)).toString().toStdString(), stamp + "(2) Joined channel: Op Halcyon");
}

TEST(ActivityLog, TimeStampShowsTheTimeOfDayInParentheses) {
    const QString stamp = ActivityLog::TimeStamp(QTime(21, 5, 3));
    EXPECT_TRUE(stamp.startsWith(QLatin1Char('('))) << stamp.toStdString();
    EXPECT_TRUE(stamp.endsWith(QLatin1String(") "))) << stamp.toStdString();
    EXPECT_TRUE(stamp.contains(QLatin1String("05:03"))) << stamp.toStdString();
}

TEST(ActivityLog, EmptyPieceGivesALineWithOnlyTheTimeStamp) {
    ActivityLog log;
    log.Append({{LogColour::Black, QString()}}, Noon);
    ASSERT_EQ(log.rowCount(), 1);
    EXPECT_EQ(Render(log, 0), ActivityLog::TimeStamp(Noon).toStdString());
}

TEST(ActivityLog, LineBreaksInsideAPieceContinueWithoutAnotherTimeStamp) {
    ActivityLog log;
    log.Append({{LogColour::Red, "first\r\nsecond"}, {LogColour::Green, " more\nthird"}}, Noon);
    log.Append({{LogColour::Cyan, "next line"}}, Noon);
    ASSERT_EQ(log.rowCount(), 4);
    EXPECT_EQ(log.LineCount(), 2);
    const std::string stamp = ActivityLog::TimeStamp(Noon).toStdString();
    EXPECT_EQ(Render(log, 0), stamp + "|ffff0000:first");
    EXPECT_EQ(Render(log, 1), "|ffff0000:second|ff00ff00: more");
    EXPECT_EQ(Render(log, 2), "|ff00ff00:third");
    EXPECT_EQ(Render(log, 3), stamp + "|ff00ffff:next line");
}

TEST(ActivityLog, MarkupIsKeptAsText) {
    ActivityLog log;
    log.Append({{LogColour::White, "<b>bold</b> &amp;"}}, Noon);
    EXPECT_TRUE(log.data(log.index(0)).toString().endsWith(QLatin1String("<b>bold</b> &amp;")));
}

TEST(ActivityLog, AnnouncesEveryRowItAdds) {
    ActivityLog log;
    QSignalSpy inserted(&log, &QAbstractItemModel::rowsInserted);
    log.Append({{LogColour::White, "a\nb\nc"}}, Noon);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(inserted[0][2].toInt(), 2);
}

TEST(ActivityLog, RunsStayValidAcrossManyLinesAndTrackTheWidestRow) {
    ActivityLog log;
    // One line of many pieces, larger than one storage block.
    QList<LogPiece> wide;
    for (int i = 0; i < 40; ++i)
        wide.append({LogColour::White, QString(2000, QLatin1Char('a' + i % 26))});
    for (int i = 0; i < 3000; ++i)
        log.Append({{LogColour::Green, QStringLiteral("line %1").arg(i)}}, Noon);
    log.Append(wide, Noon);
    log.Append({{LogColour::Green, "after"}}, Noon);
    EXPECT_EQ(log.RowRuns(0).first().text.toString(), QStringLiteral("line 0"));
    EXPECT_EQ(log.RowRuns(2999).first().text.toString(), QStringLiteral("line 2999"));
    const QList<ActivityLog::Run> runs = log.RowRuns(3000);
    ASSERT_EQ(runs.size(), wide.size());
    for (int i = 0; i < runs.size(); ++i)
        EXPECT_EQ(runs[i].text, wide[i].text) << i;
    EXPECT_EQ(log.RowRuns(3001).first().text.toString(), QStringLiteral("after"));
    EXPECT_EQ(log.WidestRow(), ActivityLog::TimeStamp(Noon).size() + 40 * 2000);
}

TEST(ActivityLog, APieceFromTheNetworkIsStoredCutWithAnEllipsis) {
    ActivityLog log;
    const QString huge(70000, QLatin1Char('x'));
    // A cut that would fall between the two halves of a character leaves the character out.
    const QString pair = QString(ActivityLog::MaxPieceLength - 1, QLatin1Char('y')) + QString::fromUcs4(U"\U0001F600");
    const QString fits(ActivityLog::MaxPieceLength, QLatin1Char('z'));
    log.Append({{LogColour::Cyan, "(1) You: "}, {LogColour::White, huge}}, Noon);
    log.Append({{LogColour::White, pair}}, Noon);
    log.Append({{LogColour::White, fits}}, Noon);
    EXPECT_EQ(log.RowRuns(0).value(0).text, QStringLiteral("(1) You: "));
    EXPECT_EQ(log.RowRuns(0).value(1).text, QString(ActivityLog::MaxPieceLength, QLatin1Char('x')) + QChar(0x2026));
    EXPECT_EQ(log.RowRuns(1).value(0).text, QString(ActivityLog::MaxPieceLength - 1, QLatin1Char('y')) + QChar(0x2026));
    EXPECT_EQ(log.RowRuns(2).value(0).text, fits);
    EXPECT_EQ(log.WidestRow(), ActivityLog::TimeStamp(Noon).size() + 9 + ActivityLog::MaxPieceLength + 1);
}

TEST(ActivityLog, ClearEmptiesTheLog) {
    ActivityLog log;
    log.Append({{LogColour::White, "a"}}, Noon);
    log.Clear();
    EXPECT_EQ(log.rowCount(), 0);
    log.Append({{LogColour::Green, "Loaded profile."}}, Noon);
    EXPECT_EQ(log.RowRuns(0).first().text.toString(), QStringLiteral("Loaded profile."));
}
