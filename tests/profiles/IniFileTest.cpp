/*
 * Checks the INI reader and writer against real files in a temporary folder. Each test writes raw
 * bytes with Put, then reads keys through ReadIniValue or edits them with WriteIniValue, and
 * compares the file byte for byte through Contents. The cases cover how sections and keys are
 * matched (case, spacing, duplicates, repeated sections, lines outside any section) and the
 * 127-byte cut on read values. They also cover byte order marks and the three line-end styles,
 * where new keys and sections land, how breaks in values and bad names are handled, and the
 * permissions of new and existing files.
 */
#include "profiles/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

// Converts to std::string so EXPECT_EQ compares and prints plain strings.
std::string Text(const QByteArray& bytes) {
    return bytes.toStdString();
}

class IniFileTest : public testing::Test {
  protected:
    // Every helper defaults to the same file name inside the temporary folder, so Put, Read, Write
    // and Contents in one test all touch one file.
    QString Path(const char* name = "Settings.ini") const { return dir.filePath(QString::fromLatin1(name)); }

    // Replaces the whole file with the given bytes. If the open fails, ASSERT_TRUE ends the test,
    // which gtest allows only because this returns void.
    void Put(const QByteArray& data) const {
        QFile f(Path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }

    QByteArray Contents() const {
        QFile f(Path());
        // A missing file reads as the text "<missing>", which no expected content equals, so a
        // test that expected a file fails visibly.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QByteArray Read(const char* section, const char* key) const { return ReadIniValue(section, key, Path()); }
    bool Write(const char* section, const char* key, const QByteArray& value) const {
        return WriteIniValue(section, key, value, Path());
    }

    // Removed with its contents when the fixture is destroyed, so every test starts with no
    // Settings.ini.
    QTemporaryDir dir;
};

TEST_F(IniFileTest, MissingFileReadsEmpty) {
    // With no file at all, the reader gives an empty value rather than failing.
    EXPECT_EQ(Text(Read("Main", "Username")), "");
}

struct ReadCase {
    const char* section;
    const char* key;
    const char* expected;
};

// Labels each parameterized case as "[section] key" in gtest output.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << "[" << c.section << "] " << c.key;
}

// One file that exercises every lookup rule: CRLF endings, spaces and tabs around keys and values,
// an '=' inside a value, a duplicate key, a comment line, a bracketed header with outer spaces, an
// 8-bit header, and a second [main] header after [Other].
const QByteArray ReadFixture = "top=outside\r\n"
                               "[Main]\r\n"
                               "Empty=\r\n"
                               "Name = Bot One \r\n"
                               "\tTab\t=\t v \t\r\n"
                               "Pair=a=b\r\n"
                               "Dup=first\r\n"
                               "Dup=second\r\n"
                               "; comment=not a value\r\n"
                               "  [ Spaced ]  \r\n"
                               "k=spaced\r\n"
                               "[\xE9t\xE9]\r\n"
                               "k=latin\r\n"
                               "[Other]\r\n"
                               "Only=other\r\n"
                               "[main]\r\n"
                               "Late=second section\r\n";

// Traced against ReadFixture: "Name = Bot One " reads "Bot One", so blanks are trimmed on both
// sides of '='. "Pair=a=b" splits at the first '=', and "Dup" yields the first of its two lines.
// "Late" sits under a later [main] header and is not found, so only the first matching section is
// searched.
const ReadCase ReadCases[] = {
    {"Main", "Name", "Bot One"}, {"MAIN", "nAmE", "Bot One"},
    {"Main", "Tab", "v"},        {"Main", "Empty", ""},
    {"Main", "Missing", ""},     {"Missing", "Name", ""},
    {"Main", "top", ""},  // lines before the first section belong to none
    {"Main", "Only", ""}, // belongs to another section
    {"Other", "Only", "other"},  {"Main", "Pair", "a=b"},
    {"Main", "Dup", "first"},    {"Main", "Late", ""}, // a repeated section does not count
    {"Spaced", "K", "spaced"},   {"\xE9t\xE9", "k", "latin"},
    {"\xC9T\xC9", "k", ""}, // only ASCII letters fold
};

class IniRead : public IniFileTest, public testing::WithParamInterface<ReadCase> {};

TEST_P(IniRead, FindsValue) {
    Put(ReadFixture);
    EXPECT_EQ(Text(Read(GetParam().section, GetParam().key)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, IniRead, testing::ValuesIn(ReadCases));

// 200 bytes go in and 127 come out: the value is cut at 127 bytes, so none of the 73 trailing 'b'
// bytes appear.
TEST_F(IniFileTest, LongValueIsCutTo127Characters) {
    const QByteArray value = QByteArray(127, 'a') + QByteArray(73, 'b');
    Put("[Main]\r\nLong=" + value + "\r\n");
    EXPECT_EQ(Text(Read("Main", "Long")), std::string(127, 'a'));
}

struct CutCase {
    QByteArray value;
    QByteArray expected;
};

class IniCut : public IniFileTest, public testing::WithParamInterface<CutCase> {};

// The cut at 127 bytes leaves out a UTF-8 character it would split; other bytes are cut as they are.
TEST_P(IniCut, NeverSplitsACharacter) {
    Put("[Main]\r\nLong=" + GetParam().value + "\r\n");
    // Compared in hex so that non-ASCII bytes show readably in a failure message.
    EXPECT_EQ(Text(Read("Main", "Long").toHex()), Text(GetParam().expected.toHex()));
    // Stored again as read, it reads the same: the damage does not grow.
    ASSERT_TRUE(Write("Main", "Long", Read("Main", "Long")));
    EXPECT_EQ(Text(Read("Main", "Long").toHex()), Text(GetParam().expected.toHex()));
}

// 125 'a' bytes put each multi-byte sequence right at the 127-byte limit. In the first case, 'a'
// fills byte 126 and the two-byte sequence would take bytes 127 and 128, so only the 'a' is kept.
// In the second case, the same sequence fills bytes 126 and 127 and is kept whole.
const QByteArray A125(125, 'a');
// In the last two cases, a byte at the limit is kept when the byte after it does not continue a
// UTF-8 sequence ('t' after 0xe9, 'b' after 0xc3), so only a valid sequence that would be split is
// dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniCut,
    testing::Values(CutCase{A125 + "a\xc3\xa9tail", A125 + "a"},          // 2 bytes across the cut
                    CutCase{A125 + "\xc3\xa9tail", A125 + "\xc3\xa9"},      // 2 bytes ending at the cut
                    CutCase{A125 + "\xe2\x82\xactail", A125},              // 3 bytes across
                    CutCase{A125.left(124) + "\xe2\x82\xactail", A125.left(124) + "\xe2\x82\xac"},
                    CutCase{A125.left(124) + "\xf0\x9f\x98\x80tail", A125.left(124)}, // 4 bytes across
                    CutCase{A125.left(123) + "\xf0\x9f\x98\x80tail", A125.left(123) + "\xf0\x9f\x98\x80"},
                    CutCase{A125 + "a\xe9tail", A125 + "a\xe9"},           // 8-bit text: cut as it is
                    CutCase{A125 + "a\xc3" "b", A125 + "a\xc3"}));         // not UTF-8 after all

// The three byte order mark bytes do not hide the first header, so [Login] still matches, and both
// writes leave them at the start of the file.
TEST_F(IniFileTest, ByteOrderMarkIsSkippedAndKept) {
    Put("\xEF\xBB\xBF[Login]\r\nUsername=bom\r\n");
    EXPECT_EQ(Text(Read("Login", "Username")), "bom");
    ASSERT_TRUE(Write("Login", "Username", "new"));
    ASSERT_TRUE(Write("Login", "Channel", "home"));
    EXPECT_EQ(Text(Contents()), "\xEF\xBB\xBF[Login]\r\nUsername=new\r\nChannel=home\r\n");
}

// Lone CRs split lines. The edited line is rewritten with CRLF while untouched lines keep their
// lone CR, and the new key goes after the last line of [Settings] with CRLF.
TEST_F(IniFileTest, CarriageReturnOnlyFileIsReadAndEditedInPlace) {
    Put("[Login]\rUsername=mac\rServer=host\r[Settings]\rTrigger=.\r");
    EXPECT_EQ(Text(Read("Login", "Server")), "host");
    EXPECT_EQ(Text(Read("Settings", "Trigger")), ".");
    ASSERT_TRUE(Write("Login", "Username", "new"));
    ASSERT_TRUE(Write("Settings", "Ping Ban", "True"));
    EXPECT_EQ(Text(Contents()), "[Login]\rUsername=new\r\nServer=host\r[Settings]\rTrigger=.\rPing Ban=True\r\n");
}

// Writing to a missing file creates it with the section and key. The second write matches "name"
// to "Name" without case, keeping the file's key spelling and replacing only the value.
TEST_F(IniFileTest, NewFileHoldsSectionAndKey) {
    ASSERT_TRUE(Write("Main", "Name", "a"));
    ASSERT_TRUE(Write("Main", "name", "b"));
    EXPECT_EQ(Text(Contents()), "[Main]\r\nName=b\r\n");
    EXPECT_EQ(Text(Read("Main", "Name")), "b");
}

TEST_F(IniFileTest, ValueWithEqualsSignRoundTrips) {
    ASSERT_TRUE(Write("Main", "Pair", "a=b"));
    EXPECT_EQ(Text(Read("Main", "Pair")), "a=b");
}

// Only the first matching key line in the first [Main] section changes, rewritten in the file's
// own key spelling without padding. The comment, the stray line before any section, blank lines,
// the LF-only line, the later duplicate and the unended last line all stay exact.
TEST_F(IniFileTest, ReplacingKeepsEveryOtherLineByteForByte) {
    const QByteArray before = "; saved by hand\r\n"
                              "stray line\r\n"
                              "[Main]\r\n"
                              "\r\n"
                              "Server=useast\r\n"
                              "  NAME  = old  \r\n"
                              "Name=duplicate\r\n"
                              "   \t\r\n"
                              "odd line\n"
                              "[Other]\r\n"
                              "Name=other\r\n"
                              "tail without end";
    Put(before);
    ASSERT_TRUE(Write("main", "name", "new"));
    QByteArray expected = before;
    expected.replace("  NAME  = old  \r\n", "NAME=new\r\n");
    EXPECT_EQ(Text(Contents()), Text(expected));
}

// A new key goes right after the section's last non-blank line, here the comment, ahead of the
// blank lines before [B].
TEST_F(IniFileTest, NewKeyGoesAtEndOfItsSection) {
    Put("[A]\r\nx=1\r\n; note\r\n\r\n\r\n[B]\r\ny=2\r\n");
    ASSERT_TRUE(Write("a", "z", "3"));
    EXPECT_EQ(Text(Contents()), "[A]\r\nx=1\r\n; note\r\nz=3\r\n\r\n\r\n[B]\r\ny=2\r\n");
}

// When the section's last line has no line end, CRLF is added before the new key so the two lines
// do not merge.
TEST_F(IniFileTest, NewKeyInLastSectionEndsThePreviousLine) {
    Put("[A]\r\nx=1");
    ASSERT_TRUE(Write("A", "y", "2"));
    EXPECT_EQ(Text(Contents()), "[A]\r\nx=1\r\ny=2\r\n");
}

// A missing section is appended at the end of the file with its key, after the unended last line
// is given a CRLF.
TEST_F(IniFileTest, MissingSectionIsAppended) {
    Put("[A]\r\nx=1");
    ASSERT_TRUE(Write("B", "k", "v"));
    EXPECT_EQ(Text(Contents()), "[A]\r\nx=1\r\n[B]\r\nk=v\r\n");
    EXPECT_EQ(Text(Read("B", "k")), "v");
    EXPECT_EQ(Text(Read("A", "x")), "1");
}

// In an LF-only file, the edited line and the new key end in CRLF, and every other line keeps its
// bare LF.
TEST_F(IniFileTest, LfOnlyFileIsReadAndEdited) {
    Put("[A]\nx=1\ny=2\n[B]\nz=3\n");
    EXPECT_EQ(Text(Read("A", "y")), "2");
    EXPECT_EQ(Text(Read("B", "z")), "3");
    ASSERT_TRUE(Write("A", "x", "9"));
    ASSERT_TRUE(Write("A", "w", "4"));
    EXPECT_EQ(Text(Contents()), "[A]\nx=9\r\ny=2\nw=4\r\n[B]\nz=3\n");
}

// Line breaks and NULs in a value become spaces.
struct BreakingValue {
    QByteArray value;
    // The exact bytes expected after "Name=" in the file; each CR, LF or NUL maps to one space, so
    // "\r\n" becomes two spaces.
    const char* stored;
};

void PrintTo(const BreakingValue& c, std::ostream* os) {
    *os << c.value.toHex(' ').toStdString();
}

class IniValueWithBreaks : public IniFileTest, public testing::WithParamInterface<BreakingValue> {};

// Checked both ways: the file holds one Name line with the breaks turned to spaces, and x is found
// only under the real [Next] section.
TEST_P(IniValueWithBreaks, CannotAddLinesKeysOrSections) {
    Put("[Main]\r\nName=old\r\n[Next]\r\nx=0\r\n");
    ASSERT_TRUE(Write("Main", "Name", GetParam().value));
    EXPECT_EQ(Text(Contents()), "[Main]\r\nName=" + std::string(GetParam().stored) + "\r\n[Next]\r\nx=0\r\n");
    EXPECT_EQ(Text(Read("Evil", "x")), "");
    EXPECT_EQ(Text(Read("Main", "x")), "");
    EXPECT_EQ(Text(Read("Next", "x")), "0");
}

INSTANTIATE_TEST_SUITE_P(Cases, IniValueWithBreaks,
                         testing::Values(BreakingValue{"\r\n[Evil]\r\nx=1", "  [Evil]  x=1"},
                                         BreakingValue{"a\n[Evil]\nx=1", "a [Evil] x=1"},
                                         BreakingValue{"a\rx=1", "a x=1"},
                                         BreakingValue{QByteArray("a\0x=1", 5), "a x=1"}));

// A section or key the writer must reject: empty or blank, or holding ']', '=', CR or LF, or
// starting with '['.
struct RefusedName {
    QByteArray section;
    QByteArray key;
};

void PrintTo(const RefusedName& c, std::ostream* os) {
    *os << c.section.toHex(' ').toStdString() << " / " << c.key.toHex(' ').toStdString();
}

class IniRefusedName : public IniFileTest, public testing::WithParamInterface<RefusedName> {};

// A refused name makes WriteIniValue return false and leaves the file byte for byte as it was.
TEST_P(IniRefusedName, WritesNothing) {
    const QByteArray before = "[Main]\r\nName=old\r\n";
    Put(before);
    EXPECT_FALSE(WriteIniValue(GetParam().section, GetParam().key, "v", Path()));
    EXPECT_EQ(Text(Contents()), Text(before));
}

INSTANTIATE_TEST_SUITE_P(Cases, IniRefusedName,
                         testing::Values(RefusedName{"", "Name"}, RefusedName{"Main", ""},
                                         RefusedName{"  ", "Name"}, RefusedName{"Main", " \t "},
                                         RefusedName{"Ma]in", "Name"}, RefusedName{"Main", "Na]me"},
                                         RefusedName{"Ma=in", "Name"}, RefusedName{"Main", "Na=me"},
                                         RefusedName{"Ma\r\nin", "Name"}, RefusedName{"Main", "Na\nme"},
                                         RefusedName{"Main", "Na\rme"}, RefusedName{"Main", "[Evil"}));

// NUL bytes need explicit lengths, since a char literal would end at the first NUL; with them, the
// NUL stays inside each name.
TEST_F(IniFileTest, NulInNameIsRefused) {
    Put("[Main]\r\n");
    EXPECT_FALSE(WriteIniValue(QByteArray("Ma\0in", 5), "k", "v", Path()));
    EXPECT_FALSE(WriteIniValue("Main", QByteArray("k\0x", 3), "v", Path()));
    EXPECT_EQ(Text(Contents()), "[Main]\r\n");
}

// The writer does not create missing parent folders: it fails and leaves the temporary folder
// empty.
TEST_F(IniFileTest, MissingFolderIsNotCreated) {
    const QString file = dir.filePath(QStringLiteral("Profiles/bot/Settings.ini"));
    EXPECT_FALSE(WriteIniValue("Main", "Name", "v", file));
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// Owner, group and other bits; the "user" bits only repeat the owner's for our own files.
QFileDevice::Permissions ModeBits(const QString& path) {
    // Masking to the nine classic mode bits makes the comparison ignore Qt's separate user bits.
    const QFileDevice::Permissions mask =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
        QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther |
        QFileDevice::ExeOther;
    return QFile::permissions(path) & mask;
}

// A file the writer creates gets only owner read and write.
TEST_F(IniFileTest, NewFileIsOwnerOnly) {
    ASSERT_TRUE(Write("Main", "Password", "secret"));
    EXPECT_EQ(ModeBits(Path()), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Rewriting an existing file keeps the group and other read bits it already had rather than
// resetting them to owner-only.
TEST_F(IniFileTest, ExistingFileKeepsItsPermissions) {
    Put("[Main]\r\n");
    const QFileDevice::Permissions shared =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(Path(), shared));
    ASSERT_TRUE(Write("Main", "Name", "v"));
    EXPECT_EQ(ModeBits(Path()), shared);
}

} // namespace
