// The user guide's list of commands and the program's command table must tell the same story.
#include "commands/CommandTable.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

struct Listed {
    QString name;
    int minimum = 0;
    QString syntax;
    friend bool operator==(const Listed&, const Listed&) = default;
};

void PrintTo(const Listed& c, std::ostream* os) { *os << (c.name + "  " + QString::number(c.minimum) + "  " + c.syntax).toStdString(); }

// The entries of the guide's COMMANDS section: "<name>  <level>  <syntax>" at the start of a line.
std::vector<Listed> GuideCommands(const QString& guide) {
    // The section runs from the line that is exactly "COMMANDS" to the next line made only of
    // capitals, spaces, colons and commas. Starting the second search at start + 1 keeps the
    // COMMANDS line from ending its own section.
    const qsizetype start = guide.indexOf(QRegularExpression(QStringLiteral("^COMMANDS$"), QRegularExpression::MultilineOption));
    const qsizetype end = guide.indexOf(QRegularExpression(QStringLiteral("^[A-Z][A-Z :,]+$"), QRegularExpression::MultilineOption),
                                        start + 1);
    std::vector<Listed> listed;
    if (start < 0)
        return listed;
    // Columns are split by exactly two spaces, and the level may be negative. An indented
    // description line such as "    Kicks." cannot match, because an entry must begin with
    // lower-case letters at the start of the line.
    static const QRegularExpression entry(QStringLiteral("^([a-z]+)  (-?\\d+)  (.+)$"), QRegularExpression::MultilineOption);
    // When no later heading is found, end is -1 and mid takes the rest of the guide. In
    // ReadsItsOwnEntryLines, "kick  60  kick <x>" comes before COMMANDS and "quit  100  quit"
    // comes after AUTOMATIC RULES, so both fall outside the section.
    for (const auto& match : entry.globalMatch(guide.mid(start, end < 0 ? -1 : end - start)))
        listed.push_back({match.captured(1), match.captured(2).toInt(), match.captured(3).trimmed()});
    return listed;
}

// Both sides are sorted by name, so their order does not matter. A missing, extra or duplicated
// entry still changes the size or content of one vector and fails the comparison.
TEST(Guide, ListsEveryCommandWithTheTablesLevelAndSyntax) {
    QFile file(QStringLiteral(HALCYON_GUIDE_PATH));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << HALCYON_GUIDE_PATH;
    const std::vector<Listed> guide = GuideCommands(QString::fromUtf8(file.readAll()));
    std::vector<Listed> table;
    for (const CommandEntry& entry : CommandTable())
        table.push_back({QLatin1String(entry.name), entry.minimum, QLatin1String(entry.syntax)});
    auto byName = [](const Listed& a, const Listed& b) { return a.name < b.name; };
    std::vector<Listed> sortedGuide = guide;
    std::sort(sortedGuide.begin(), sortedGuide.end(), byName);
    std::sort(table.begin(), table.end(), byName);
    EXPECT_EQ(sortedGuide, table);
}

// EXPECT_TRUE is used here because gtest's ASSERT macros can only be used in functions that return
// void. If the open fails, the test is marked failed and the empty text read from the file is
// returned.
QString Guide() {
    QFile file(QStringLiteral(HALCYON_GUIDE_PATH));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << HALCYON_GUIDE_PATH;
    return QString::fromUtf8(file.readAll());
}

// A reader finds each heading of the contents list in the text, in the same order, and no other.
TEST(Guide, TheContentsListEveryHeadingInOrder) {
    const QString guide = Guide();
    QStringList headings;
    static const QRegularExpression heading(QStringLiteral("^([A-Z][A-Z :,-]+)$"),
                                            QRegularExpression::MultilineOption);
    // Headings are collected from the first "GETTING STARTED" that follows two blank lines, which
    // is where the body starts. This keeps the contents list itself out of the collection.
    for (const auto& match :
         heading.globalMatch(guide.mid(guide.indexOf(QStringLiteral("\n\n\nGETTING STARTED")))))
        headings << match.captured(1);
    QStringList contents;
    // A contents line is indented, numbered and may end with a parenthesised note. The heading
    // must end in a capital or a colon, so the space before "(" is never captured. The text is cut
    // at the first line that begins with "GETTING STARTED"; an indented contents entry does not
    // begin that way.
    static const QRegularExpression entry(QStringLiteral("^ +\\d+\\. ([A-Z][A-Z :,-]+[A-Z:])(?: \\(.*\\))?$"),
                                          QRegularExpression::MultilineOption);
    for (const auto& match :
         entry.globalMatch(guide.left(guide.indexOf(QStringLiteral("\nGETTING STARTED")))))
        contents << match.captured(1);
    // Both lists are joined with '|' so that a failure prints each order as one string. The size
    // check stops two empty lists from passing as equal.
    EXPECT_EQ(contents.join(u'|').toStdString(), headings.join(u'|').toStdString());
    EXPECT_GE(headings.size(), 10);
}

// Each command stands in the row of the levels table whose range holds its minimum.
TEST(Guide, TheTableOfLevelsNamesEveryCommandAtItsLevel) {
    const QString guide = Guide();
    // The levels table is the text from "What the levels allow" to the first "below 5" after it.
    // ASSERT_GT(start, 0) also fails when the phrase is missing, because indexOf then returns -1.
    const qsizetype start = guide.indexOf(QStringLiteral("What the levels allow"));
    const qsizetype end = guide.indexOf(QStringLiteral("below 5"), start);
    ASSERT_GT(start, 0);
    ASSERT_GT(end, start);
    struct Row {
        int from, to;
        QStringList commands;
    };
    std::vector<Row> rows;
    // A row reads "  <from> to <to>  commands" or "  <from> and more  commands". In the "and more"
    // form capture 2 is empty, so 32767 becomes the row's upper bound.
    static const QRegularExpression range(QStringLiteral("^  (\\d+) (?:to (\\d+)|and more) +(.*)$"));
    for (const QString& line : guide.mid(start, end - start).split(u'\n')) {
        const QRegularExpressionMatch match = range.match(line);
        if (match.hasMatch())
            rows.push_back({match.captured(1).toInt(),
                            match.captured(2).isEmpty() ? 32767 : match.captured(2).toInt(),
                            {}});
        else if (rows.empty() || !line.startsWith(QStringLiteral("                 ")))
            continue;
        // A matching line adds its own command column. A line indented by at least 17 spaces
        // continues the last row. Any other line, or a continuation before the first row, was
        // skipped by the continue.
        rows.back().commands += (match.hasMatch() ? match.captured(3) : line).split(u',', Qt::SkipEmptyParts);
    }
    for (Row& row : rows)
        for (QString& command : row.commands)
            command = command.trimmed();
    // std::find_if picks the first row whose range holds the minimum. For example, a command at 60
    // with rows "50 to 69" and "60 and more" is looked up only in the first row.
    for (const CommandEntry& entry : CommandTable()) {
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const Row& r) {
            return entry.minimum >= r.from && entry.minimum <= r.to;
        });
        ASSERT_NE(row, rows.end()) << entry.name;
        EXPECT_TRUE(row->commands.contains(QLatin1String(entry.name)))
            << entry.name << " at " << entry.minimum;
    }
}

// This test checks the parser alone on inline text. The entry before COMMANDS, the indented
// description and the entry under the next heading must all be left out.
TEST(Guide, ReadsItsOwnEntryLines) {
    const std::vector<Listed> listed =
        GuideCommands("INTRO\nkick  60  kick <x>\n\nCOMMANDS\n\nkick  60  kick <name> [reason]\n    Kicks.\n"
                      "ban  70  ban <name>\n\nAUTOMATIC RULES\nquit  100  quit\n");
    EXPECT_EQ(listed, (std::vector<Listed>{{"kick", 60, "kick <name> [reason]"}, {"ban", 70, "ban <name>"}}));
}

} // namespace
