/*
 * Checks IsValidProfileName on a table of names, with and without a reason string, along with the
 * helpers that lower-case names and build the Profiles folder, profile folder, marker and settings
 * paths. Unicode names pass, and 64 'a' characters pass while 65 fail. The table rejects path
 * separators, dot segments, colons, control and line-break characters, a lone surrogate, outer
 * spaces or dots, and ".txt" anywhere in any case.
 */
#include "profiles/ProfileName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NameCase {
    QString name;
    bool valid;
};

// Prints the name as UTF-8 hex so control characters and a lone surrogate show clearly in failure
// output.
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << '"' << c.name.toUtf8().toHex(' ').toStdString() << '"';
}

const NameCase NameCases[] = {
    {"mybot", true},
    {"my bot", true},
    {"bot.2", true},
    {"op-halcyon_1", true},
    {"[clan]", true},
    {QString::fromUtf8("b\xc3\xb6tchen"), true},          // names are Unicode text
    {QString::fromUtf8("\xd0\xb1\xd0\xbe\xd1\x82"), true}, // Cyrillic
    {QString::fromUcs4(U"\U0001F916bot"), true},
    {QString(64, 'a'), true},
    {QString(65, 'a'), false},
    {"", false},
    {".", false},
    {"..", false},
    {"a..b", false},
    {"../x", false},
    {"a/b", false},
    {"/abs", false},
    {"a\\b", false},
    {"..\\x", false},
    {"c:", false},
    {"bot:stream", false},
    {"a\tb", false},
    {"a\r\nb", false},
    {QString::fromLatin1("a\0b", 3), false},
    {"a\x1f", false},
    {"a\x7f", false},
    {QStringView(u"a\u0085b").toString(), false}, // a line break outside ASCII
    {QStringView(u"a\u2028b").toString(), false},
    {QString(QChar(0xD800)) + "x", false}, // half a character
    {" bot", false},
    {"bot ", false},
    {".bot", false},
    {"bot.", false},
    // The listing drops ".txt" from a marker's name: such a name could never be listed as itself.
    {"a.txt", false},
    {"my.txtbot", false},
    {"x.TXT.y", false},
};

class ProfileNameValidity : public testing::TestWithParam<NameCase> {};

// The reason is empty exactly when the name is valid, and leaving out the reason pointer gives the
// same verdict.
TEST_P(ProfileNameValidity, IsJudged) {
    QString reason;
    EXPECT_EQ(IsValidProfileName(GetParam().name, &reason), GetParam().valid);
    EXPECT_EQ(reason.isEmpty(), GetParam().valid) << reason.toStdString();
    EXPECT_EQ(IsValidProfileName(GetParam().name), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileNameValidity, testing::ValuesIn(NameCases));

TEST(ProfileName, ReasonNamesTheProblem) {
    QString reason;
    IsValidProfileName("a/b", &reason);
    EXPECT_EQ(reason.toStdString(), R"(A profile name cannot contain "/" or "\".)");
}

// Non-ASCII capitals are lower-cased as well, not only A to Z.
TEST(ProfileName, NormalizingLowerCasesTheText) {
    EXPECT_EQ(NormalizeProfileName(QString::fromUtf8("My B\xc3\x96t-Z\xd0\x91")),
              QString::fromUtf8("my b\xc3\xb6t-z\xd0\xb1"));
}

// Paths are joined with '/' and keep non-ASCII names as text; the marker is the name plus ".txt",
// placed beside the profile folder.
TEST(ProfileName, PathsKeepTheNameAsText) {
    EXPECT_EQ(ProfilesFolder("/opt/halcyon"), "/opt/halcyon/Profiles");
    EXPECT_EQ(ProfileFolder("/opt/halcyon", QString::fromUtf8("caf\xc3\xa9")),
              QString::fromUtf8("/opt/halcyon/Profiles/caf\xc3\xa9"));
    EXPECT_EQ(ProfileMarker("/opt/halcyon", "bot"), "/opt/halcyon/Profiles/bot.txt");
    EXPECT_EQ(SettingsFile("/opt/halcyon", "bot"), "/opt/halcyon/Profiles/bot/Settings.ini");
}

} // namespace
