/*
 * Checks the line-list files. LoadList reads a file into a TextList of non-empty lines, SaveList
 * writes a list back with CRLF after each entry, and SaveToBinded writes one list to the same file
 * in several profile folders under a program folder. Tests put raw bytes on disk, call these
 * functions, and compare the results or file contents. They also check that bad profile or file
 * names and missing folders make the calls fail without writing anything.
 */
#include "support/CaseName.h"
#include "profiles/ListFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

// Turns the list into std::string values so EXPECT_EQ can compare and print them directly.
std::vector<std::string> Strings(const TextList& list) {
    std::vector<std::string> out;
    for (const QByteArray& entry : list)
        out.push_back(entry.toStdString());
    return out;
}

class ListFileTest : public testing::Test {
  protected:
    QString Path(const QString& relative) const { return dir.filePath(relative); }
    QString Path(const char* relative) const { return Path(QString::fromLatin1(relative)); }

    static void Put(const QString& path, const QByteArray& data) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }

    // A missing file reads as "<missing>", which no expected content equals.
    static std::string Contents(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : "<missing>";
    }

    QTemporaryDir dir;
};

struct LoadCase {
    const char* name;
    QByteArray data;
    std::vector<std::string> entries;
};

void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.name;
}

// Only LF ends a line, taking one CR right before it: a CR elsewhere stays in the entry, and in
// "a\r\r\n" only the CR next to LF goes, leaving "a\r". Blank lines are dropped, but lines of
// spaces are kept untrimmed.
const LoadCase LoadCases[] = {
    {"crlf", "alpha\r\nbeta\r\n", {"alpha", "beta"}},
    {"lf only", "alpha\nbeta\n", {"alpha", "beta"}},
    {"last line unended", "alpha\r\nbeta", {"alpha", "beta"}},
    {"blank lines skipped", "\r\nalpha\r\n\r\n\n\nbeta\r\n\r\n", {"alpha", "beta"}},
    {"blanks kept", "  \r\n a b \r\n", {"  ", " a b "}},
    {"duplicates kept", "x\r\nx\r\ny\r\nx\r\n", {"x", "x", "y", "x"}},
    {"lone cr stays", "a\rb\r\n", {"a\rb"}},
    {"only one cr dropped", "a\r\r\n", {"a\r"}},
    {"8-bit bytes", "caf\xe9\r\n", {"caf\xe9"}},
    {"empty file", "", {}},
};

class ListLoad : public ListFileTest, public testing::WithParamInterface<LoadCase> {};

// The list starts with a stale entry, so each case also shows that loading replaces the contents
// rather than appending.
TEST_P(ListLoad, ReadsNonEmptyLines) {
    Put(Path("Database.txt"), GetParam().data);
    TextList list{"stale"};
    LoadList(list, Path("Database.txt"));
    EXPECT_EQ(Strings(list), GetParam().entries);
}

INSTANTIATE_TEST_SUITE_P(Cases, ListLoad, testing::ValuesIn(LoadCases),
                         [](const auto& info) { return CaseName(info.param.name); });

// A missing file empties the list instead of leaving the old entries.
TEST_F(ListFileTest, MissingFileGivesEmptyList) {
    TextList list{"stale"};
    LoadList(list, Path("Missing.txt"));
    EXPECT_TRUE(list.isEmpty());
}

struct SaveCase {
    const char* name;
    TextList list;
    const char* data;
};

void PrintTo(const SaveCase& c, std::ostream* os) {
    *os << c.name;
}

// Each CR or LF byte inside an entry becomes one space, so "a\r\nb" is written as "a  b" and stays
// on one line.
const SaveCase SaveCases[] = {
    {"empty", {}, ""},
    {"crlf after each", {"alpha", "beta"}, "alpha\r\nbeta\r\n"},
    {"duplicates", {"x", "x"}, "x\r\nx\r\n"},
    {"blanks kept", {" a "}, " a \r\n"},
    {"breaks become spaces", {"a\r\nb", "c\nd", "e\rf"}, "a  b\r\nc d\r\ne f\r\n"},
};

class ListSave : public ListFileTest, public testing::WithParamInterface<SaveCase> {};

TEST_P(ListSave, WritesOneLinePerEntry) {
    // A longer old file shows the new one replaces it rather than overwriting its start.
    Put(Path("Locked.txt"), QByteArray(100, 'o'));
    // If the save fails, its error text goes into the failure message.
    QString error;
    ASSERT_TRUE(SaveList(Path("Locked.txt"), GetParam().list, &error)) << error.toStdString();
    EXPECT_EQ(Contents(Path("Locked.txt")), GetParam().data);
}

INSTANTIATE_TEST_SUITE_P(Cases, ListSave, testing::ValuesIn(SaveCases));

// Duplicates, padding, 8-bit bytes and a leading '#' all survive a save and a load unchanged.
TEST_F(ListFileTest, RoundTrip) {
    const TextList list{"Alpha", " spaced ", "caf\xe9", "Alpha", "#1"};
    ASSERT_TRUE(SaveList(Path("TagBan.txt"), list));
    TextList loaded;
    LoadList(loaded, Path("TagBan.txt"));
    EXPECT_EQ(Strings(loaded), Strings(list));
}

// Loading drops blank lines, so saving what was loaded also turns the mixed LF and CRLF endings
// into CRLF.
TEST_F(ListFileTest, BlankLinesAreNotWrittenBack) {
    Put(Path("Banned.txt"), "a\r\n\r\nb\n\n");
    TextList list;
    LoadList(list, Path("Banned.txt"));
    ASSERT_TRUE(SaveList(Path("Banned.txt"), list));
    EXPECT_EQ(Contents(Path("Banned.txt")), "a\r\nb\r\n");
}

// Saving into a folder that does not exist fails with an error message and creates neither the
// folder nor the file.
TEST_F(ListFileTest, SaveIntoMissingFolderFailsAndLeavesNothing) {
    QString error;
    EXPECT_FALSE(SaveList(Path("Profiles/gone/Database.txt"), {"a"}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// A program folder with profiles "b" and "c" and nothing outside them.
class BindingTest : public ListFileTest {
  protected:
    // Both profile folders exist before each test, so a failure comes from the names or from a
    // folder a test removes.
    void SetUp() override {
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("prog/Profiles/b")));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("prog/Profiles/c")));
    }

    QString program() const { return Path("prog"); }
    QString InProfile(const char* profile, const char* file = "Database.txt") const {
        return Path("prog/Profiles/") + QString::fromLatin1(profile) + u'/' + QString::fromLatin1(file);
    }

    const TextList list{"one", "two"};
};

// Profile names are matched without case: "C" writes into the folder "c".
TEST_F(BindingTest, WritesEachBoundProfile) {
    QString error;
    ASSERT_TRUE(SaveToBinded(program(), {"b", "C"}, ListFileName::Database, list, &error))
        << error.toStdString();
    EXPECT_EQ(Contents(InProfile("b")), "one\r\ntwo\r\n");
    EXPECT_EQ(Contents(InProfile("c")), "one\r\ntwo\r\n");
}

// Profiles are written in the given order, and the walk stops at the first missing folder. With b
// first, b's file is written before c fails; with c first, b is never reached. The missing folder
// is not created.
TEST_F(BindingTest, FirstFailureStopsTheWalk) {
    QDir(program()).rmdir(QStringLiteral("Profiles/c"));
    QString error;

    EXPECT_FALSE(SaveToBinded(program(), {"b", "c"}, ListFileName::Locked, list, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Contents(InProfile("b", "Locked.txt")), "one\r\ntwo\r\n");
    EXPECT_FALSE(QDir(program()).exists(QStringLiteral("Profiles/c")));

    error.clear();
    EXPECT_FALSE(SaveToBinded(program(), {"c", "b"}, ListFileName::TagBan, list, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(InProfile("b", "TagBan.txt")));
}

class BindingRefusesName : public BindingTest, public testing::WithParamInterface<QString> {};

TEST_P(BindingRefusesName, WritesNothing) {
    // Folders a bad name would reach, so that only the name check can stop the write.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("prog/x")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("prog/Profiles/a/b")));
    QString error;
    // The bad name is refused before b, so b's file is not written either. The loop then checks
    // each place the name could point to.
    EXPECT_FALSE(SaveToBinded(program(), {GetParam(), "b"}, ListFileName::Banned, list, &error));
    EXPECT_FALSE(error.isEmpty());
    for (const char* reached : {"prog/x/Banned.txt", "prog/Profiles/a/b/Banned.txt",
                                "prog/Profiles/Banned.txt", "prog/Banned.txt", "prog/Profiles/b/Banned.txt"})
        EXPECT_FALSE(QFile::exists(Path(reached))) << reached;
}

// Names that climb out or hold a path separator, the "." and ".." entries, an empty name, and a
// name with a line break.
INSTANTIATE_TEST_SUITE_P(Cases, BindingRefusesName,
                         testing::Values("../x", "a/b", "a\\b", "..", ".", "", "b\r\n"));

class BindingRefusesFile : public BindingTest, public testing::WithParamInterface<const char*> {};

// Only the bindable list names are accepted, matched exactly. Other list files, the settings file,
// a different case, a path and an empty name are all refused, and the profile folder stays empty.
TEST_P(BindingRefusesFile, WritesNothing) {
    QString error;
    EXPECT_FALSE(SaveToBinded(program(), {"b"}, GetParam(), list, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QDir(InProfile("b", "")).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, BindingRefusesFile,
                         testing::Values(ListFileName::Safelist, ListFileName::Binded, "Settings.ini",
                                         "database.txt", "../Database.txt", ""));

TEST(ListFileNames, BindableListsAreTheSharedFive) {
    for (const char* name : {ListFileName::Database, ListFileName::Locked, ListFileName::TagBan,
                             ListFileName::Phraseban, ListFileName::Banned})
        EXPECT_TRUE(IsBindableList(name)) << name;
    EXPECT_FALSE(IsBindableList(ListFileName::Safelist));
    EXPECT_FALSE(IsBindableList(ListFileName::Binded));
}

} // namespace
