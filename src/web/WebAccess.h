#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QString>

// Who may use the web panel: the sign-in token, the sessions that signing in opens, and how late
// a wrong token is answered, per address. Times are milliseconds of a monotonic clock.
class WebAccess {
  public:
    static constexpr int TokenBytes = 32;  // 256 random bits
    static constexpr int MaxSessions = 32; // one more closes the least recently used
    static constexpr qint64 SessionIdleMs = 7LL * 24 * 3600 * 1000;
    // A session's cookie is sent again, with a fresh expiry, when it is used this long after the
    // last one was sent: a page in daily use stays signed in, at the cost of one header a day.
    static constexpr qint64 CookieRenewMs = 24LL * 3600 * 1000;
    static constexpr int MaxAddresses = 1024;   // addresses whose wrong tokens are remembered
    static constexpr qint64 FirstDelayMs = 250; // doubling with each further recent wrong token
    static constexpr qint64 MaxDelayMs = 8000;
    static constexpr qint64 ForgetAfterMs = 60000; // an address quiet this long starts over
    static constexpr qint64 ReportEveryMs = 60000; // the log tells of wrong tokens at most this often

    // Reads the token from the file, or makes one there (owner-only, written whole) when the file
    // does not exist. False, with the reason in *error, when neither works.
    bool UseTokenFile(const QString& path, QString* error);
    // For tests: the token to compare with.
    void SetToken(const QByteArray& token) { m_token = token; }
    bool TokenMatches(const QByteArray& typed) const { return SameSecret(typed, m_token); }
    // Whether given equals a secret (never an empty one), in a time that tells nothing about
    // how much of it matched.
    static bool SameSecret(const QByteArray& given, const QByteArray& secret);

    // A new session's id; its anti-forgery token comes from SessionCsrf.
    QByteArray OpenSession(qint64 nowMs);
    // The anti-forgery token of a live session, which counts as used now; empty for none.
    QByteArray SessionCsrf(const QByteArray& id, qint64 nowMs);
    void CloseSession(const QByteArray& id) { m_sessions.remove(id); }
    // Whether a live session's cookie was sent at least renewMs ago; if so, it counts as sent now.
    bool TakeCookieRenewal(const QByteArray& id, qint64 nowMs, qint64 renewMs);
    int SessionCount() const { return int(m_sessions.size()); }

    // A wrong token is answered late: against noise in the log, not against guessing (the token
    // is 256 random bits). The right token is never held up.
    struct WrongToken {
        qint64 delayMs; // how long its answer waits
        int report;     // wrong tokens for the log to tell of now; 0 while it told of them lately
    };
    WrongToken NoteWrongToken(const QHostAddress& address, qint64 nowMs);
    void NoteSignedIn(const QHostAddress& address) { m_failures.remove(AddressKey(address)); }
    int RememberedAddresses() const { return int(m_failures.size()); }

    // Random bytes as lower-case hexadecimal.
    static QByteArray RandomHex(int bytes);

  private:
    // One key for a whole IPv6 /64, which one machine may hold entirely.
    static QByteArray AddressKey(const QHostAddress& address);

    QByteArray m_token;
    struct Session {
        QByteArray csrf;
        qint64 lastUsedMs;
        qint64 cookieSentMs;
    };
    QHash<QByteArray, Session> m_sessions;
    struct Failures {
        int count;
        qint64 lastMs;
    };
    QHash<QByteArray, Failures> m_failures;
    int m_unreported = 0;
    qint64 m_reportedMs = 0;
    bool m_reported = false;
};
