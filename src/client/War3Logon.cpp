/*
 * Carries out the client side of a WAR3 key exchange using OpenSSL big numbers. All keys, salts
 * and S are 32 bytes, little-endian. War3Srp draws or takes the secret a and computes A when
 * constructed. ClientProof later derives x, the verifier v, u, S, the interleaved session key, the
 * proof sent to the server and the server's expected reply. War3LogonProvider holds one War3Srp
 * per attempt, so RequestClientKey has to come before RequestClientProof. Both methods compute at
 * once but deliver their answer through a queued call, and a request counter drops answers that a
 * newer request has superseded.
 */
#include "client/War3Logon.h"

#include "client/HashData.h"

#include <QMetaObject>

#include <openssl/bn.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <memory>

namespace {

constexpr int KeySize = 32;
constexpr char ModulusHex[] = "F8FF1A8B619918032186B68CA092B5557E976C78C73212D91216F6658523C787";
constexpr unsigned Generator = 47;

// BN_clear_free wipes the number before freeing it, so secrets such as a and x do not remain in
// freed memory.
struct BnFree {
    void operator()(BIGNUM* b) const { BN_clear_free(b); }
};
struct CtxFree {
    void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;
using Ctx = std::unique_ptr<BN_CTX, CtxFree>;

Bn NewBn() { return Bn(BN_new()); }

Bn Modulus() {
    BIGNUM* n = nullptr;
    BN_hex2bn(&n, ModulusHex);
    return Bn(n);
}

// The first byte is the least significant; for example, the bytes 01 02 read as 0x0201.
Bn FromLE(const QByteArray& bytes) {
    return Bn(BN_lebin2bn(reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()), nullptr));
}

// Zero bytes pad the high end to 32 bytes; every value written here is below N or taken from 32
// input bytes, so it fits.
QByteArray ToLE32(const BIGNUM* value) {
    QByteArray out(KeySize, '\0');
    BN_bn2lebinpad(value, reinterpret_cast<unsigned char*>(out.data()), KeySize);
    return out;
}

QByteArray Sha1(const QByteArray& data) {
    QByteArray out(SHA_DIGEST_LENGTH, '\0');
    SHA1(reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()),
         reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

// g^x mod N for the password's private value x.
Bn Verifier(const BIGNUM* x, const BIGNUM* n, BN_CTX* ctx) {
    Bn g = NewBn(), v = NewBn();
    BN_set_word(g.get(), Generator);
    BN_mod_exp(v.get(), g.get(), x, n, ctx);
    return v;
}

} // namespace

// Both hashes are 20 bytes and are combined byte by byte with xor.
QByteArray War3Srp::GroupHash() {
    const Bn n = Modulus();
    const QByteArray hg = Sha1(QByteArray(1, char(Generator)));
    const QByteArray hn = Sha1(ToLE32(n.get()));
    QByteArray out(SHA_DIGEST_LENGTH, '\0');
    for (int i = 0; i < SHA_DIGEST_LENGTH; ++i)
        out[i] = char(hg[i] ^ hn[i]);
    return out;
}

War3Srp::War3Srp(const QByteArray& username, const QByteArray& password, const QByteArray& privateKey)
    : m_username(username.toUpper()), m_password(password), m_privateKey(privateKey) {
    const Bn n = Modulus();
    Bn a = NewBn();
    // A given key of exactly 32 bytes is used as it stands; any other length, empty included,
    // draws a fresh secret.
    if (m_privateKey.size() == KeySize) {
        a = FromLE(m_privateKey);
    } else {
        // 0 < a < N
        do {
            // If the draw fails, the constructor returns with m_clientKey empty; ClientKey reports
            // that, and ClientProof refuses because of it.
            if (BN_priv_rand_range(a.get(), n.get()) != 1)
                return;
        } while (BN_is_zero(a.get()));
        // The drawn secret is stored so that ClientProof can rebuild a from it.
        m_privateKey = ToLE32(a.get());
    }
    Ctx ctx(BN_CTX_new());
    Bn g = NewBn(), A = NewBn();
    BN_set_word(g.get(), Generator);
    BN_mod_exp(A.get(), g.get(), a.get(), n.get(), ctx.get());
    m_clientKey = ToLE32(A.get());
}

std::optional<QByteArray> War3Srp::ClientProof(const QByteArray& salt, const QByteArray& serverKey,
                                               QString* error) {
    auto fail = [error](const QString& reason) -> std::optional<QByteArray> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    if (m_clientKey.isEmpty())
        return fail(QStringLiteral("no client key was made"));
    if (salt.size() != KeySize || serverKey.size() != KeySize)
        return fail(QStringLiteral("the server's salt or key is not 32 bytes long"));

    // Clearing the server proof and session key stops values from an earlier proof being read as
    // this one's.
    if (salt.count('\0') == KeySize && serverKey.count('\0') == KeySize) {
        m_serverProof.clear();
        m_sessionKey.clear();
        return HashData(m_password.toLower());
    }

    Ctx ctx(BN_CTX_new());
    const Bn n = Modulus();
    const Bn B = FromLE(serverKey);
    Bn bModN = NewBn();
    BN_nnmod(bModN.get(), B.get(), n.get(), ctx.get());
    // A server key that is zero or a multiple of N is refused before any value is derived from the
    // password.
    if (BN_is_zero(bModN.get()))
        return fail(QStringLiteral("the server's key is not usable"));

    // x = SHA1(salt + SHA1(USERNAME ":" PASSWORD)), with both parts upper-cased and the digest
    // read little-endian.
    const QByteArray inner = Sha1(m_username + ':' + m_password.toUpper());
    const Bn x = FromLE(Sha1(salt + inner));
    const Bn v = Verifier(x.get(), n.get(), ctx.get());

    const QByteArray bHash = Sha1(serverKey);
    // Unlike the keys, u is big-endian: the first four bytes of SHA1(B); a hash beginning 12 34 56
    // 78 gives 0x12345678.
    const quint32 uValue = quint32(quint8(bHash[0])) << 24 | quint32(quint8(bHash[1])) << 16 |
                           quint32(quint8(bHash[2])) << 8 | quint32(quint8(bHash[3]));
    Bn u = NewBn();
    BN_set_word(u.get(), uValue);

    // S = (B - v)^(a + u*x) mod N
    const Bn a = FromLE(m_privateKey);
    Bn base = NewBn(), exponent = NewBn(), S = NewBn();
    // The modular subtraction keeps the base within [0, N) even when B is smaller than v.
    BN_mod_sub(base.get(), B.get(), v.get(), n.get(), ctx.get());
    BN_mul(exponent.get(), u.get(), x.get(), ctx.get());
    BN_add(exponent.get(), exponent.get(), a.get());
    BN_mod_exp(S.get(), base.get(), exponent.get(), n.get(), ctx.get());

    const QByteArray s = ToLE32(S.get());
    QByteArray even, odd;
    // S splits into 16 even-indexed and 16 odd-indexed bytes, each hashed separately.
    for (int i = 0; i < KeySize; i += 2) {
        even += s[i];
        odd += s[i + 1];
    }
    const QByteArray evenHash = Sha1(even), oddHash = Sha1(odd);
    m_sessionKey.clear();
    // The two 20-byte hashes interleave, first even then odd, into a 40-byte session key.
    for (int i = 0; i < SHA_DIGEST_LENGTH; ++i) {
        m_sessionKey += evenHash[i];
        m_sessionKey += oddHash[i];
    }

    // The proof hashes, in this order, the group hash, SHA1 of the upper-cased name, the salt, A,
    // B and the session key.
    const QByteArray proof =
        Sha1(GroupHash() + Sha1(m_username) + salt + m_clientKey + serverKey + m_sessionKey);
    m_serverProof = Sha1(m_clientKey + proof + m_sessionKey);
    return proof;
}

void War3LogonProvider::RequestClientKey(const QByteArray& username, const QByteArray& password) {
    // Each request starts a new attempt and so a new secret, replacing any earlier attempt along
    // with its keys.
    m_attempt.emplace(username, password);
    const QByteArray key = m_attempt->ClientKey();
    // Increasing the counter makes any answer still queued from an earlier request stale.
    const quint64 request = ++m_request;
    QMetaObject::invokeMethod(
        this,
        [this, key, request] {
            // A later request has replaced this one, so its answer is dropped.
            if (request != m_request)
                return;
            if (key.isEmpty())
                emit ProviderFailed(QStringLiteral("no random secret could be drawn"));
            else
                emit ClientKeyReady(key);
        },
        Qt::QueuedConnection);
}

void War3LogonProvider::RequestClientProof(const QByteArray& salt, const QByteArray& serverKey) {
    // This reason is reported only when no attempt exists; otherwise ClientProof replaces it when
    // it fails.
    QString error = QStringLiteral("no client key was requested first");
    std::optional<QByteArray> proof;
    if (m_attempt)
        proof = m_attempt->ClientProof(salt, serverKey, &error);
    const quint64 request = ++m_request;
    QMetaObject::invokeMethod(
        this,
        [this, proof, error, request] {
            if (request != m_request)
                return;
            if (proof)
                emit ClientProofReady(*proof);
            else
                emit ProviderFailed(error);
        },
        Qt::QueuedConnection);
}
