#pragma once

#include "client/LogonProofProvider.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The arithmetic of the WAR3 key-exchange logon for one attempt: the client's secret, its public key
// and the proof that it knows the password. All keys are 32 bytes little-endian.
class War3Srp {
public:
    // privateKey (32 bytes, little-endian) fixes the secret; empty draws it from the system's generator.
    War3Srp(const QByteArray& username, const QByteArray& password, const QByteArray& privateKey = {});

    // A = g^a mod N; empty if no secret could be drawn.
    QByteArray ClientKey() const { return m_clientKey; }

    // The 20-byte proof for the salt and server key of the logon reply, or nothing with a reason when
    // the reply's values cannot be used. An all-zero salt and key mark an account made with the older
    // account message: its proof is the chat-service hash of the lower-cased password.
    std::optional<QByteArray> ClientProof(const QByteArray& salt, const QByteArray& serverKey,
                                          QString* error = nullptr);

    // What the server sends back on success (M2) and the session key, after ClientProof.
    QByteArray ServerProof() const { return m_serverProof; }
    QByteArray SessionKey() const { return m_sessionKey; }

    // SHA1(g) xor SHA1(N), the constant that opens every proof.
    static QByteArray GroupHash();

private:
    QByteArray m_username; // upper-cased
    QByteArray m_password; // as given
    QByteArray m_privateKey;
    QByteArray m_clientKey;
    QByteArray m_serverProof;
    QByteArray m_sessionKey;
};

// The provider the client uses by default: computes in this process and answers on the next turn of
// the event loop, so the logon flow is the same as with any outside provider.
class War3LogonProvider : public LogonProofProvider {
    Q_OBJECT
public:
    using LogonProofProvider::LogonProofProvider;

    void RequestClientKey(const QByteArray& username, const QByteArray& password) override;
    void RequestClientProof(const QByteArray& salt, const QByteArray& serverKey) override;

private:
    std::optional<War3Srp> m_attempt;
    quint64 m_request = 0; // only the newest request's answer is delivered
};
