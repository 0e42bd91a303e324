/*
 * Checks ReadListSetConnection, which looks up a named section in connections.ini in a given
 * folder and returns a ListSetConnection, or nothing plus an error message. The tests cover the
 * defaults for port, list set and TLS mode, and the refusal of incomplete or invalid sections.
 * They also cover where a password may come from: the file itself, only when no one but its owner
 * can read it, or an environment variable named in the file.
 */
#include "profiles/ListSetConnections.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

class ListSetConnectionsTest : public ::testing::Test {
protected:
    // Writes the file, then sets its mode (owner read and write by default), since the password
    // rules depend on it.
    void Write(const QByteArray& text, QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner) {
        QFile file(QDir(dir.path()).filePath("connections.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        ASSERT_TRUE(file.setPermissions(permissions));
    }
    // Every read passes the shared error string, which the tests inspect after a failure.
    std::optional<ListSetConnection> Read(const QString& name) { return ReadListSetConnection(dir.path(), name, &error); }

    QTemporaryDir dir;
    QString error;
};

// Section names match without case, so "CLAN" finds [clan]. The list set defaults to the name as
// typed, the port to 5432 and TLS to "require", and "TLS=Disable" reads as "disable". Where() does
// not show the list set name.
TEST_F(ListSetConnectionsTest, ReadsASectionWithItsDefaults) {
    Write("[clan]\r\nHost=db.example.org\r\nDatabase=bots\r\nUser=halcyon\r\n[home]\nHost=/run/postgresql\nDatabase=d\nUser=u\n"
          "Port=6543\nSet=shared\nTLS=Disable\n");
    const auto clan = Read("CLAN");
    ASSERT_TRUE(clan) << error.toStdString();
    EXPECT_EQ(clan->port, 5432);
    EXPECT_EQ(clan->listSet, "CLAN");
    EXPECT_EQ(clan->sslMode, "require") << "beyond this machine, encrypted unless told otherwise";
    const auto home = Read("home");
    ASSERT_TRUE(home) << error.toStdString();
    EXPECT_EQ(home->port, 6543);
    EXPECT_EQ(home->listSet, "shared");
    EXPECT_EQ(home->sslMode, "disable");
    EXPECT_FALSE(home->Where().contains("shared"));
}

// Each file lacks something or holds a bad value, and the error must contain the given phrase. A
// folder with no connections.ini fails as well.
TEST_F(ListSetConnectionsTest, RefusesWhatCannotBeUsed) {
    struct Case {
        const char* file;
        const char* why;
    };
    const Case cases[] = {
        {"[other]\nDatabase=d\nUser=u\n", "no such section"},
        {"[clan]\nUser=u\n", "Database and User"},
        {"[clan]\nDatabase=d\nUser=u\nPort=70000\n", "Port"},
        {"[clan]\nDatabase=d\nUser=u\nTLS=sometimes\n", "TLS takes one of"},
        {"[clan]\nDatabase=d\nUser=u\nPassword Variable=HALCYON_TEST_UNSET_VARIABLE\n", "is empty"},
    };
    for (const Case& c : cases) {
        Write(c.file);
        EXPECT_FALSE(Read("clan")) << c.file;
        EXPECT_TRUE(error.contains(c.why)) << error.toStdString();
    }
    EXPECT_FALSE(ReadListSetConnection(dir.path() + "/missing", "clan", &error));
}

// A password in a group-readable file is refused, with an error that mentions chmod 600 but not
// the password; once the file is owner-only again, the password is read. A password named by
// variable is accepted even when others may read the file.
TEST_F(ListSetConnectionsTest, APasswordIsTakenFromAFileOnlyItsOwnerMayReadOrFromTheEnvironment) {
    Write("[clan]\nDatabase=d\nUser=u\nPassword=s3cret\n", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    EXPECT_FALSE(Read("clan"));
    EXPECT_TRUE(error.contains("chmod 600")) << error.toStdString();
    EXPECT_FALSE(error.contains("s3cret"));
    Write("[clan]\nDatabase=d\nUser=u\nPassword=s3cret\n");
    ASSERT_TRUE(Read("clan"));
    EXPECT_EQ(Read("clan")->password, "s3cret");
    EXPECT_FALSE(Read("clan")->Where().contains("s3cret"));

    qputenv("HALCYON_TEST_DB_PASSWORD", "from-env");
    Write("[clan]\nDatabase=d\nUser=u\nPassword Variable=HALCYON_TEST_DB_PASSWORD\n", QFile::ReadOwner | QFile::WriteOwner |
                                                                                          QFile::ReadOther);
    ASSERT_TRUE(Read("clan")) << error.toStdString();
    EXPECT_EQ(Read("clan")->password, "from-env");
    qunsetenv("HALCYON_TEST_DB_PASSWORD");
}

} // namespace
