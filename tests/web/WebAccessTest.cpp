#include "web/WebAccess.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(WebAccess, TheTokenIsMadeOnceOwnerOnlyAndReadBack) {
    QTemporaryDir folder;
    const QString path = folder.filePath("deeper/web-token");
    WebAccess first;
    QString error;
    ASSERT_TRUE(first.UseTokenFile(path, &error)) << error.toStdString();
    QFile file(path);
    EXPECT_EQ(file.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray token = file.readAll().trimmed();
    EXPECT_EQ(token.size(), 2 * WebAccess::TokenBytes);
    EXPECT_TRUE(first.TokenMatches(token));
    EXPECT_FALSE(first.TokenMatches(token.left(token.size() - 1)));
    EXPECT_FALSE(first.TokenMatches(""));

    WebAccess second;
    ASSERT_TRUE(second.UseTokenFile(path, &error)) << error.toStdString();
    EXPECT_TRUE(second.TokenMatches(token)) << "the same token at the next start";
}

TEST(WebAccess, UnfitTokenFilesAreRefused) {
    QTemporaryDir folder;
    const struct {
        const char* what;
        QByteArray content;
        QFileDevice::Permissions permissions;
    } cases[] = {
        {"readable by others", QByteArray(40, 'a'),
         QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther},
        {"readable by the group", QByteArray(40, 'a'), QFileDevice::ReadOwner | QFileDevice::ReadGroup},
        {"too short", "abc", QFileDevice::ReadOwner | QFileDevice::WriteOwner},
        {"not text", QByteArray(40, '\x01'), QFileDevice::ReadOwner | QFileDevice::WriteOwner},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = folder.filePath(c.what);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content);
        file.close();
        ASSERT_TRUE(file.setPermissions(c.permissions));
        WebAccess access;
        QString error;
        EXPECT_FALSE(access.UseTokenFile(path, &error));
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
        EXPECT_FALSE(access.TokenMatches(c.content));
    }
}

TEST(WebAccess, SessionsAndWaitsAreBounded) {
    WebAccess access;
    const QByteArray first = access.OpenSession(0);
    EXPECT_FALSE(access.SessionCsrf(first, 1).isEmpty());
    for (int i = 0; i < WebAccess::MaxSessions; ++i)
        access.OpenSession(10 + i);
    EXPECT_EQ(access.SessionCount(), WebAccess::MaxSessions);
    EXPECT_TRUE(access.SessionCsrf(first, 100).isEmpty()) << "the least recently used went";
    const QByteArray late = access.OpenSession(100);
    EXPECT_TRUE(access.SessionCsrf(late, 100 + WebAccess::SessionIdleMs + 1).isEmpty()) << "unused too long";

    // Wrong tokens from ever new addresses are remembered up to the cap.
    for (quint32 i = 0; i < WebAccess::MaxAddresses + 100; ++i)
        access.NoteWrongToken(QHostAddress(0x0A000000 + i), 1000 + i);
    EXPECT_EQ(access.RememberedAddresses(), WebAccess::MaxAddresses);
    // A whole IPv6 /64 counts as one address; the try after the free ones waits.
    for (int i = 0; i < WebAccess::FreeTries - 1; ++i)
        access.NoteWrongToken(QHostAddress(QStringLiteral("2001:db8::%1").arg(i + 1)), 5000);
    EXPECT_EQ(access.WaitBeforeTry(QHostAddress("2001:db8::ffff"), 5000), 0);
    access.NoteWrongToken(QHostAddress("2001:db8::abcd"), 5000);
    EXPECT_EQ(access.WaitBeforeTry(QHostAddress("2001:db8::ffff"), 5000), WebAccess::FirstWaitMs);
    access.NoteWrongToken(QHostAddress("2001:db8::abcd"), 5000);
    EXPECT_EQ(access.WaitBeforeTry(QHostAddress("2001:db8::ffff"), 5000), 2 * WebAccess::FirstWaitMs);
    EXPECT_EQ(access.WaitBeforeTry(QHostAddress("2001:db8:1::1"), 5000), 0);
    access.NoteSignedIn(QHostAddress("2001:db8::1"));
    EXPECT_EQ(access.WaitBeforeTry(QHostAddress("2001:db8::ffff"), 5000), 0);
}
