/*
 * Tests WebAccess on the token file it makes or reads, on whole-secret comparison, on capped
 * sessions and remembered addresses, on cookie renewal, and on the growing delay after wrong
 * tokens. Time is passed in as plain millisecond counts, so the tests step their own clock instead
 * of waiting.
 */
#include "web/WebAccess.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

// Made owner-only from its first byte, in a folder that others cannot look into, however open the
// process's umask would make new files.
TEST(WebAccess, TheTokenIsMadeOnceOwnerOnlyAndReadBack) {
    QTemporaryDir folder;
    const QString path = folder.filePath("deeper/web-token");
    WebAccess first;
    QString error;
    // A umask of zero would let a new file take every permission bit, so an owner-only result can
    // only come from how UseTokenFile makes the file and its folder. The old umask is put back
    // straight after.
    const mode_t previous = ::umask(0);
    const bool made = first.UseTokenFile(path, &error);
    ::umask(previous);
    ASSERT_TRUE(made) << error.toStdString();
    QFile file(path);
    // ReadUser and WriteUser follow the current user, so they are masked out; what remains must be
    // owner read and write only, and any group or other bit fails the check.
    EXPECT_EQ(file.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The folder made for the token must be open to its owner alone, with execute so the owner can
    // enter it.
    EXPECT_EQ(QFile::permissions(folder.filePath("deeper")) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser |
                                                               QFileDevice::ExeUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray token = file.readAll().trimmed();
    // The file holds two characters for each of TokenBytes bytes.
    EXPECT_EQ(token.size(), 2 * WebAccess::TokenBytes);
    EXPECT_TRUE(first.TokenMatches(token));
    // A token one character short must be refused, and so must an empty one.
    EXPECT_FALSE(first.TokenMatches(token.left(token.size() - 1)));
    EXPECT_FALSE(first.TokenMatches(""));

    // A second instance given an existing file must take the token from it rather than make a new
    // one.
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
        // Permissions are set only after the content is written, because the second case gives the
        // owner no write bit.
        ASSERT_TRUE(file.setPermissions(c.permissions));
        WebAccess access;
        QString error;
        EXPECT_FALSE(access.UseTokenFile(path, &error));
        // Whatever the reason for refusing, the error must name the file.
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
        // A refused file's content must not become the token.
        EXPECT_FALSE(access.TokenMatches(c.content));
    }
}

TEST(WebAccess, SecretsAreComparedWhole) {
    const QByteArray secret = "0123456789abcdef";
    const struct {
        const char* what;
        QByteArray given;
        QByteArray secret;
        bool same;
    } cases[] = {
        {"the same", secret, secret, true},
        {"one byte off at the end", "0123456789abcdee", secret, false},
        {"one byte off at the start", "1123456789abcdef", secret, false},
        {"a prefix", "0123456789abcde", secret, false},
        {"longer", secret + "0", secret, false},
        {"repeated", secret + secret, secret, false},
        {"nothing given", "", secret, false},
        {"no secret at all", "", "", false},
    };
    // The last case requires two empty inputs to be unequal, so an unset secret never matches.
    for (const auto& c : cases)
        EXPECT_EQ(WebAccess::SameSecret(c.given, c.secret), c.same) << c.what;
}

TEST(WebAccess, SessionsAndWrongTokenAddressesAreBounded) {
    WebAccess access;
    const QByteArray first = access.OpenSession(0);
    EXPECT_FALSE(access.SessionCsrf(first, 1).isEmpty());
    // These sessions open at times 10 and later while the first is never used again, so once the
    // cap is reached the first is the least recently used.
    for (int i = 0; i < WebAccess::MaxSessions; ++i)
        access.OpenSession(10 + i);
    EXPECT_EQ(access.SessionCount(), WebAccess::MaxSessions);
    EXPECT_TRUE(access.SessionCsrf(first, 100).isEmpty()) << "the least recently used went";
    const QByteArray late = access.OpenSession(100);
    // The session opened at 100 is checked one millisecond past the idle limit.
    EXPECT_TRUE(access.SessionCsrf(late, 100 + WebAccess::SessionIdleMs + 1).isEmpty()) << "unused too long";

    // Wrong tokens from ever new addresses are remembered up to the cap.
    for (quint32 i = 0; i < WebAccess::MaxAddresses + 100; ++i)
        access.NoteWrongToken(QHostAddress(0x0A000000 + i), 1000 + i);
    // Every address in the loop is distinct, so the 100 beyond the cap must push older ones out.
    EXPECT_EQ(access.RememberedAddresses(), WebAccess::MaxAddresses);
}

// A session's cookie is sent again once it is older than the renewal interval, and only then.
TEST(WebAccess, ACookieIsRenewedOnUseOnceItIsOldEnough) {
    WebAccess access;
    constexpr qint64 renew = WebAccess::CookieRenewMs;
    const QByteArray session = access.OpenSession(1000);
    const struct {
        const char* what;
        QByteArray id;
        qint64 atMs;
        bool renewed;
    } uses[] = {
        {"just signed in", session, 1000, false},
        {"not yet a day old", session, 1000 + renew - 1, false},
        {"a day old", session, 1000 + renew, true},
        {"just renewed", session, 1000 + renew + 1, false},
        {"a day after the renewal", session, 1000 + 2 * renew + 5, true},
        {"no such session", "made-up", 1000 + 3 * renew, false},
    };
    // The rows run in order because a renewal restarts the interval: one renews at 1000+renew, so
    // the next row, one millisecond later, does not, and the next renewal falls due at
    // 1000+2*renew, which the row at +5 passes.
    for (const auto& use : uses)
        EXPECT_EQ(access.TakeCookieRenewal(use.id, use.atMs, renew), use.renewed) << use.what;
    // After CloseSession, no renewal is given even nine intervals later.
    access.CloseSession(session);
    EXPECT_FALSE(access.TakeCookieRenewal(session, 1000 + 9 * renew, renew)) << "signed out";
}

// The answer to a wrong token comes later the more wrong tokens its address sent lately; the log
// is told now and then, never once a try.
TEST(WebAccess, WrongTokensAreAnsweredLaterAndReportedNowAndThen) {
    WebAccess access;
    const QHostAddress looper("2001:db8::abcd");
    // A whole IPv6 /64 counts as one address.
    const QHostAddress sameNetwork("2001:db8::ffff");
    const qint64 start = 5000;
    const struct {
        const char* what;
        QHostAddress address;
        qint64 atMs;
        qint64 delayMs;
        int report;
    } tries[] = {
        {"the first wrong token", looper, start, WebAccess::FirstDelayMs, 1},
        {"the second", sameNetwork, start + 1, 2 * WebAccess::FirstDelayMs, 0},
        {"the third", looper, start + 2, 4 * WebAccess::FirstDelayMs, 0},
        {"another network starts low", QHostAddress("2001:db8:1::1"), start + 3, WebAccess::FirstDelayMs, 0},
        {"the fourth", looper, start + 4, 8 * WebAccess::FirstDelayMs, 0},
        {"the fifth", looper, start + 5, 16 * WebAccess::FirstDelayMs, 0},
        {"the sixth", looper, start + 6, 32 * WebAccess::FirstDelayMs, 0},
        {"at the most", looper, start + 7, WebAccess::MaxDelayMs, 0},
        {"still at the most, and told of all since the last line", looper, start + WebAccess::ReportEveryMs,
         WebAccess::MaxDelayMs, 8},
        {"after a quiet spell it starts over", looper,
         start + 2 * WebAccess::ReportEveryMs + WebAccess::ForgetAfterMs + 1, WebAccess::FirstDelayMs, 1},
    };
    // Six doublings already reach the cap, so the row "at the most" expects MaxDelayMs.
    static_assert(32 * WebAccess::FirstDelayMs >= WebAccess::MaxDelayMs);
    // The delay doubles with each wrong token from one network and is capped, while reports count
    // tries across every address. Only the first try is reported, and the other network's try adds
    // no line. The row at start+ReportEveryMs reports 8, the tries made since the first line, the
    // other network's try included.
    for (const auto& t : tries) {
        SCOPED_TRACE(t.what);
        const WebAccess::WrongToken wrong = access.NoteWrongToken(t.address, t.atMs);
        EXPECT_EQ(wrong.delayMs, std::min(t.delayMs, WebAccess::MaxDelayMs));
        EXPECT_EQ(wrong.report, t.report);
    }
    // The right token from the address forgets its wrong ones.
    access.NoteWrongToken(looper, start + 3 * WebAccess::ReportEveryMs);
    // Signing in from another address in the same /64 clears the looper's record.
    access.NoteSignedIn(sameNetwork);
    EXPECT_EQ(access.NoteWrongToken(looper, start + 3 * WebAccess::ReportEveryMs + 1).delayMs,
              WebAccess::FirstDelayMs);
}
