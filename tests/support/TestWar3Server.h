#pragma once

#include <QByteArray>

// The server's side of the WAR3 key-exchange logon, computed independently of the client's code
// (S from A, v and b rather than from B, v and a), so that a client proof it accepts is right.
class TestWar3Server {
public:
    // privateKey fixes b (32 bytes little-endian); empty draws it at random.
    TestWar3Server(const QByteArray& username, const QByteArray& password, const QByteArray& salt,
                   const QByteArray& privateKey = {});

    QByteArray Salt() const { return m_salt; }
    QByteArray ServerKey() const { return m_serverKey; } // B, 32 bytes little-endian
    // Takes the client's key A and computes what a good proof must be.
    void ReceiveClientKey(const QByteArray& clientKey);
    QByteArray ExpectedClientProof() const { return m_expectedProof; }
    QByteArray ServerProof() const { return m_serverProof; }

private:
    QByteArray m_username;
    QByteArray m_salt;
    QByteArray m_verifier;   // v, little-endian
    QByteArray m_privateKey; // b, little-endian
    QByteArray m_serverKey;
    QByteArray m_expectedProof;
    QByteArray m_serverProof;
};
