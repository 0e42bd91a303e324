/*
 * Computes the server half of the logon key exchange with OpenSSL big numbers and SHA-1, keeping
 * every number as 32 little-endian bytes. The constructor derives the verifier v from the salt and
 * the upper-cased name and password, takes or draws b, and publishes B. ReceiveClientKey must come
 * after the constructor: from A it derives the shared secret, the session key and both proofs that
 * the getters return. Each method allocates its own numbers and context and frees them before it
 * returns.
 */
#include "TestWar3Server.h"

#include <openssl/bn.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

namespace {

QByteArray Sha(const QByteArray& d) {
    unsigned char out[20];
    // SHA-1 always yields 20 bytes.
    SHA1(reinterpret_cast<const unsigned char*>(d.constData()), size_t(d.size()), out);
    return QByteArray(reinterpret_cast<const char*>(out), 20);
}

BIGNUM* Le(const QByteArray& b) {
    // The first byte is the least significant.
    return BN_lebin2bn(reinterpret_cast<const unsigned char*>(b.constData()), int(b.size()), nullptr);
}

QByteArray Le32(const BIGNUM* v) {
    QByteArray out(32, '\0');
    // Values here are reduced modulo N, whose 64 hex digits fit in 32 bytes, so padding to 32 is
    // enough.
    BN_bn2lebinpad(v, reinterpret_cast<unsigned char*>(out.data()), 32);
    return out;
}

BIGNUM* N() {
    BIGNUM* n = nullptr;
    BN_hex2bn(&n, "F8FF1A8B619918032186B68CA092B5557E976C78C73212D91216F6658523C787");
    return n;
}

// The published group constant, written out rather than computed.
const QByteArray I = QByteArray::fromHex("6C0E97ED0AF96BABB15889EB8BBA25A4F08C01F8");

} // namespace

TestWar3Server::TestWar3Server(const QByteArray& username, const QByteArray& password, const QByteArray& salt,
                               const QByteArray& privateKey)
    : m_username(username.toUpper()), m_salt(salt), m_privateKey(privateKey) {
    BN_CTX* ctx = BN_CTX_new();
    BIGNUM* n = N();
    BIGNUM* g = BN_new();
    BN_set_word(g, 47);
    // x = H(salt + H(NAME:PASSWORD)), with both name and password upper-cased, so case never
    // changes v.
    BIGNUM* x = Le(Sha(salt + Sha(m_username + ':' + password.toUpper())));
    BIGNUM* v = BN_new();
    BN_mod_exp(v, g, x, n, ctx);
    m_verifier = Le32(v);
    // Any key that is not exactly 32 bytes, the empty default included, is replaced by 32 random
    // bytes.
    if (m_privateKey.size() != 32) {
        m_privateKey = QByteArray(32, '\0');
        RAND_bytes(reinterpret_cast<unsigned char*>(m_privateKey.data()), 32);
    }
    // B = (v + g^b) mod N
    BIGNUM* b = Le(m_privateKey);
    BIGNUM* gb = BN_new();
    BIGNUM* B = BN_new();
    BN_mod_exp(gb, g, b, n, ctx);
    BN_mod_add(B, v, gb, n, ctx);
    m_serverKey = Le32(B);
    BN_free(n), BN_free(g), BN_free(x), BN_free(v), BN_free(b), BN_free(gb), BN_free(B);
    BN_CTX_free(ctx);
}

void TestWar3Server::ReceiveClientKey(const QByteArray& clientKey) {
    BN_CTX* ctx = BN_CTX_new();
    BIGNUM* n = N();
    BIGNUM* A = Le(clientKey);
    BIGNUM* v = Le(m_verifier);
    BIGNUM* b = Le(m_privateKey);
    const QByteArray h = Sha(m_serverKey);
    BIGNUM* u = BN_new();
    // u is the first four bytes of H(B), read big-endian, unlike every other value here.
    BN_set_word(u, quint32(quint8(h[0])) << 24 | quint32(quint8(h[1])) << 16 | quint32(quint8(h[2])) << 8 |
                       quint32(quint8(h[3])));
    // S = (A * v^u)^b mod N
    BIGNUM* vu = BN_new();
    BIGNUM* base = BN_new();
    BIGNUM* S = BN_new();
    BN_mod_exp(vu, v, u, n, ctx);
    BN_mod_mul(base, A, vu, n, ctx);
    BN_mod_exp(S, base, b, n, ctx);
    const QByteArray s = Le32(S);
    // The 32-byte secret is split into its even and odd bytes; each half is hashed, and the two
    // digests are interleaved into a 40-byte key k.
    QByteArray even, odd;
    for (int i = 0; i < 16; ++i) {
        even += s[2 * i];
        odd += s[2 * i + 1];
    }
    const QByteArray he = Sha(even), ho = Sha(odd);
    QByteArray k;
    for (int i = 0; i < 20; ++i)
        k += QByteArray(1, he[i]) + QByteArray(1, ho[i]);
    // The client proof hashes I, H(name), salt, A, B and k in that order; the server proof then
    // hashes A, that proof and k.
    m_expectedProof = Sha(I + Sha(m_username) + m_salt + clientKey + m_serverKey + k);
    m_serverProof = Sha(clientKey + m_expectedProof + k);
    BN_free(n), BN_free(A), BN_free(v), BN_free(b), BN_free(u), BN_free(vu), BN_free(base), BN_free(S);
    BN_CTX_free(ctx);
}
