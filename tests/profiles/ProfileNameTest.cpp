#include "profiles/ProfileName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NameCase {
    QByteArray name;
    bool valid;
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << '"' << c.name.toHex(' ').toStdString() << '"';
}

const NameCase NameCases[] = {
    {"mybot", true},
    {"my bot", true},
    {"bot.2", true},
    {"op-halcyon_1", true},
    {"[clan]", true},
    {"caf\xe9", true}, // 8-bit names are allowed
    {QByteArray(64, 'a'), true},
    {QByteArray(65, 'a'), false},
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
    {QByteArray("a\0b", 3), false},
    {"a\x1f", false},
    {"a\x7f", false},
    {" bot", false},
    {"bot ", false},
    {".bot", false},
    {"bot.", false},
};

class ProfileNameValidity : public testing::TestWithParam<NameCase> {};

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

TEST(ProfileName, NormalizingFoldsAsciiLettersOnly) {
    EXPECT_EQ(NormalizeProfileName("My Bot-Z\xC9").toStdString(), "my bot-z\xC9");
}

TEST(ProfileName, Paths) {
    EXPECT_EQ(ProfilesFolder(QStringLiteral("/opt/halcyon")).toStdString(), "/opt/halcyon/Profiles");
    EXPECT_EQ(ProfileFolder(QStringLiteral("/opt/halcyon"), "caf\xe9").toStdString(),
              "/opt/halcyon/Profiles/caf\xc3\xa9");
    EXPECT_EQ(SettingsFile(QStringLiteral("/opt/halcyon"), "bot").toStdString(),
              "/opt/halcyon/Profiles/bot/Settings.ini");
}

} // namespace
