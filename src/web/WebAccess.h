#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QString>

// Who may use the web panel: the sign-in token, the sessions that signing in opens, and the
// slowing down of wrong tokens, per address. Times are milliseconds of a monotonic clock.
class WebAccess {
  public:
    static constexpr int TokenBytes = 32;  // 256 random bits
    static constexpr int MaxSessions = 32; // one more closes the least recently used
    static constexpr qint64 SessionIdleMs = 7LL * 24 * 3600 * 1000;
    static constexpr int MaxAddresses = 1024;   // addresses whose wrong tokens are remembered
    static constexpr int FreeTries = 3;         // wrong tokens before the waits start
    static constexpr qint64 FirstWaitMs = 2000; // doubling with each further wrong token
    static constexpr qint64 MaxWaitMs = 60000;

    // Reads the token from the file, or makes one there (owner-only, written whole) when the file
    // does not exist. False, with the reason in *error, when neither works.
    bool UseTokenFile(const QString& path, QString* error);
    // For tests: the token to compare with.
    void SetToken(const QByteArray& token) { m_token = token; }
    bool TokenMatches(const QByteArray& typed) const;

    // A new session's id; its anti-forgery token comes from SessionCsrf.
    QByteArray OpenSession(qint64 nowMs);
    // The anti-forgery token of a live session, which counts as used now; empty for none.
    QByteArray SessionCsrf(const QByteArray& id, qint64 nowMs);
    void CloseSession(const QByteArray& id) { m_sessions.remove(id); }
    int SessionCount() const { return int(m_sessions.size()); }

    // How long the address must still wait before its next token is looked at; 0 for not at all.
    qint64 WaitBeforeTry(const QHostAddress& address, qint64 nowMs) const;
    void NoteWrongToken(const QHostAddress& address, qint64 nowMs);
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
    };
    QHash<QByteArray, Session> m_sessions;
    struct Failures {
        int count;
        qint64 lastMs;
        qint64 untilMs;
    };
    QHash<QByteArray, Failures> m_failures;
};
