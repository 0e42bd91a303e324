/*
 * Tests ActivityLog. Append splits each line into rows at its line breaks, and only the first row
 * of a line carries the time stamp; each row keeps its pieces as coloured runs. The tests read
 * rows back through RowRuns, RowTimeStamp and the model's data, and they watch the rowsInserted
 * and rowsRemoved signals. They also check the cut of overlong pieces, the cap on lines with its
 * freed text blocks, and FindRow's case-blind search that comes round at either end. Render turns
 * a whole row into one string for comparison.
 */
#include "bot/log/ActivityLog.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// A row as "stamp|colour:text|colour:text".
std::string Render(const ActivityLog& log, int row) {
    // The colour prints as eight hex digits with alpha first, so Yellow shows as ffffff00, as the
    // first test expects.
    QString out = log.RowTimeStamp(row);
    for (const ActivityLog::Run& run : log.RowRuns(row))
        out += QStringLiteral("|%1:").arg(run.colour, 8, 16, QLatin1Char('0')) + run.text;
    return out.toStdString();
}

// One fixed time for every line, so expected rows can be built from TimeStamp(Noon).
const QTime Noon(12, 0, 5);

} // namespace

// data() gives the stamp followed by all the pieces' text, without the colours.
TEST(ActivityLog, LineIsTimeStampThenPiecesInOrder) {
    ActivityLog log;
    log.Append({{LogColour::Yellow, "(2) Joined channel: "}, {LogColour::White, "Op Halcyon"}}, Noon);
    ASSERT_EQ(log.rowCount(), 1);
    const std::string stamp = ActivityLog::TimeStamp(Noon).toStdString();
    EXPECT_EQ(Render(log, 0), stamp + "|ffffff00:(2) Joined channel: |ffffffff:Op Halcyon");
    EXPECT_EQ(log.data(log.index(0)).toString().toStdString(), stamp + "(2) Joined channel: Op Halcyon");
}

// Only the parentheses, the trailing space and the minutes and seconds are checked, so the form of
// the hour is left open.
TEST(ActivityLog, TimeStampShowsTheTimeOfDayInParentheses) {
    const QString stamp = ActivityLog::TimeStamp(QTime(21, 5, 3));
    EXPECT_TRUE(stamp.startsWith(QLatin1Char('('))) << stamp.toStdString();
    EXPECT_TRUE(stamp.endsWith(QLatin1String(") "))) << stamp.toStdString();
    EXPECT_TRUE(stamp.contains(QLatin1String("05:03"))) << stamp.toStdString();
}

// An empty piece adds no run: the rendered row is the stamp alone.
TEST(ActivityLog, EmptyPieceGivesALineWithOnlyTheTimeStamp) {
    ActivityLog log;
    log.Append({{LogColour::Black, QString()}}, Noon);
    ASSERT_EQ(log.rowCount(), 1);
    EXPECT_EQ(Render(log, 0), ActivityLog::TimeStamp(Noon).toStdString());
}

// \r\n counts as a single break, as \n does. The two Append calls make four rows, but LineCount
// stays 2. A continuation row has no stamp, and a piece cut by a break keeps its colour on both
// sides, as "second" and " more" show.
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

// Text is stored as given: markup and entities are neither interpreted nor escaped.
TEST(ActivityLog, MarkupIsKeptAsText) {
    ActivityLog log;
    log.Append({{LogColour::White, "<b>bold</b> &amp;"}}, Noon);
    EXPECT_TRUE(log.data(log.index(0)).toString().endsWith(QLatin1String("<b>bold</b> &amp;")));
}

// The three rows from one line come in one rowsInserted signal, with first row 0 and last row 2.
TEST(ActivityLog, AnnouncesEveryRowItAdds) {
    ActivityLog log;
    QSignalSpy inserted(&log, &QAbstractItemModel::rowsInserted);
    log.Append({{LogColour::White, "a\nb\nc"}}, Noon);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(inserted[0][2].toInt(), 2);
}

// 3000 short lines come first, then one line of 40 pieces of 2000 characters each. The earliest
// and latest rows still read back whole, and WidestRow is the stamp plus the 80000 characters of
// the wide row.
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
    EXPECT_EQ(log.RowRuns(0).first().text, QStringLiteral("line 0"));
    EXPECT_EQ(log.RowRuns(2999).first().text, QStringLiteral("line 2999"));
    const QList<ActivityLog::Run> runs = log.RowRuns(3000);
    ASSERT_EQ(runs.size(), wide.size());
    for (int i = 0; i < runs.size(); ++i)
        EXPECT_EQ(runs[i].text, wide[i].text) << i;
    EXPECT_EQ(log.RowRuns(3001).first().text, QStringLiteral("after"));
    EXPECT_EQ(log.WidestRow(), ActivityLog::TimeStamp(Noon).size() + 40 * 2000);
}

// Text below U+0100 is stored a byte a character, other text as it is: both come back alike, in
// the runs, the row's text and a search, also side by side in one line.
TEST(ActivityLog, EveryCharacterComesBackAsItWasWritten) {
    const QString texts[] = {
        QStringLiteral("plain"),
        QString::fromUtf8("caf\xc3\xa9 \xc3\xbf\xc2\xa0"),               // Latin-1 above ASCII
        QString::fromUtf8("\xc4\x80 one past Latin-1"),                      // U+0100
        QString::fromUtf8("\xe6\xbc\xa2\xe5\xad\x97 and \xf0\x9f\x98\x80"), // CJK and a pair
        QString(QChar(0)) + QStringLiteral("nul"),
    };
    // Each text gets a row of its own, and then all of them share one last row in grey. That last
    // row, at index size(texts), checks both kinds of storage side by side.
    ActivityLog log;
    QList<LogPiece> together;
    for (const QString& text : texts) {
        log.Append({{LogColour::White, text}}, Noon);
        together.append({LogColour::Grey, text});
    }
    log.Append(together, Noon);
    for (int row = 0; row < int(std::size(texts)); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(log.RowRuns(row).value(0).text, texts[row]);
        EXPECT_EQ(log.data(log.index(row)).toString(), ActivityLog::TimeStamp(Noon) + texts[row]);
        // The search is given the upper-cased text and must land on the row it was written to, not
        // on the combined row after it.
        EXPECT_EQ(log.FindRow(texts[row].toUpper(), 0), row);
        EXPECT_EQ(log.RowRuns(int(std::size(texts))).value(row).text, texts[row]);
    }
}

// A piece longer than MaxPieceLength keeps MaxPieceLength characters and gains an ellipsis,
// U+2026. The pair row has MaxPieceLength-1 y's and then a surrogate pair whose halves straddle
// the limit, so the pair is dropped and only the ellipsis follows. A piece of exactly
// MaxPieceLength is kept whole.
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
    // The widest row is the stamp, plus 9 for "(1) You: ", plus MaxPieceLength x's, plus 1 for the
    // ellipsis.
    EXPECT_EQ(log.WidestRow(), ActivityLog::TimeStamp(Noon).size() + 9 + ActivityLog::MaxPieceLength + 1);
}

// After Clear, new lines start again from row 0.
TEST(ActivityLog, ClearEmptiesTheLog) {
    ActivityLog log;
    log.Append({{LogColour::White, "a"}}, Noon);
    log.Clear();
    EXPECT_EQ(log.rowCount(), 0);
    log.Append({{LogColour::Green, "Loaded profile."}}, Noon);
    EXPECT_EQ(log.RowRuns(0).first().text, QStringLiteral("Loaded profile."));
}

// The cap is 100 lines. The test lets LineCount run over by up to 100/8 = 12, so it must stay
// within 100 to 112. Rows are only ever removed from the front, and no more than 4 text blocks may
// remain.
TEST(ActivityLog, KeepsOnlyTheNewestLinesAndGivesTheirMemoryBack) {
    ActivityLog log(nullptr, 100);
    QSignalSpy removed(&log, &QAbstractItemModel::rowsRemoved);
    // Every third line takes two rows, so that rows and lines differ; each line is long enough to
    // fill many text blocks over the run.
    const QString filler(1000, QLatin1Char('.'));
    for (int i = 0; i < 5000; ++i) {
        const QString text = QStringLiteral("line %1 ").arg(i) + filler;
        log.Append({{LogColour::White, i % 3 == 0 ? text + QStringLiteral("\nmore %1").arg(i) : text}}, Noon);
        ASSERT_LE(log.LineCount(), 100 + 100 / 8) << i;
    }
    EXPECT_GE(log.LineCount(), 100);
    EXPECT_LE(log.TextBlocks(), 4) << "dropped text is freed";
    ASSERT_GT(removed.count(), 0);
    for (const QList<QVariant>& signal : removed)
        EXPECT_EQ(signal[1].toInt(), 0) << "always from the front";

    // The rows left are the newest lines, whole, in order.
    const int firstLine = 5000 - int(log.LineCount());
    int line = firstLine;
    for (int row = 0; row < log.rowCount(); ++row) {
        const QString text = log.data(log.index(row)).toString();
        if (log.RowTimeStamp(row).isEmpty()) {
            EXPECT_EQ(text, QStringLiteral("more %1").arg(line - 1)) << row;
        } else {
            EXPECT_TRUE(text.contains(QStringLiteral("line %1 ").arg(line))) << row;
            ++line;
        }
    }
    EXPECT_EQ(line, 5000);
}

// Rows 1 and 2 are one line stamped 13:30:00. The start row is searched first, and the search
// comes round at either end. The stamp's text can be found, and a match may run from the stamp
// into the text. An empty search text, or an empty log, gives -1; a start row past the end still
// finds row 3.
TEST(ActivityLog, FindRowLooksAroundTheLogIgnoringCase) {
    ActivityLog log;
    log.Append({{LogColour::Yellow, "(1) Joined channel: "}, {LogColour::White, "Op Halcyon"}}, Noon); // 0
    log.Append({{LogColour::White, "<Intruder> spam\nSPAM again"}}, QTime(13, 30, 0));                // 1, 2
    log.Append({{LogColour::Red, "(1) Intruder was banned"}}, Noon);                                  // 3
    const QString lateStamp = ActivityLog::TimeOfDay(QTime(13, 30, 0));
    const struct {
        const char* what;
        QString text;
        int from;
        bool forward;
        int row;
    } cases[] = {
        {"first match at the start row", "intruder", 1, true, 1},
        {"the next one down", "intruder", 2, true, 3},
        {"down past the end comes round to the top", "op halcyon", 1, true, 0},
        {"going up", "intruder", 2, false, 1},
        {"up past the top comes round to the bottom", "banned", 0, false, 3},
        {"a continuation row", "spam again", 0, true, 2},
        {"across the pieces of a line", "channel: op", 3, true, 0},
        {"the time stamp", lateStamp, 0, true, 1},
        {"from the stamp into the line", ") <intruder>", 2, true, 1},
        {"nowhere", "absent", 0, true, -1},
        {"nothing to look for", "", 0, true, -1},
        {"a start row past the end", "banned", 99, true, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(log.FindRow(c.text, c.from, c.forward), c.row);
    }
    EXPECT_EQ(ActivityLog().FindRow("x", 0), -1) << "an empty log";
}
