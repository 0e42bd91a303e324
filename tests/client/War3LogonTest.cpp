/*
 * Tests the War3Srp logon exchange. Fixed vectors pin the client key, client proof, session key
 * and server proof for a known private key, salt and server key. Parameterized suites show how the
 * case of the credentials, the all-zero old-account reply and malformed server replies change what
 * ClientProof returns. Round trips against TestWar3Server, with freshly drawn secrets, check that
 * the two sides agree on both proofs only when they hold the same password.
 */
#include "client/HashData.h"
#include "client/War3Logon.h"

#include "support/TestWar3Server.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

namespace {

// toHex always yields lower-case digits, so every expected hex string below is written in lower
// case.
std::string Hex(const QByteArray& bytes) { return bytes.toHex().toStdString(); }
// fromHex accepts either case, which is why the input constants can be written in upper case.
QByteArray Bytes(const char* hex) { return QByteArray::fromHex(hex); }

const QByteArray Salt = Bytes("0102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F20");
const QByteArray PrivateKey = Bytes("40475F737576E4B920C85F6E2F1FC0D223844CE3FE916D8E14E5649F5C2B78FC");
const QByteArray ServerKey = Bytes("D7BDAD9C7F0E5819375D3A3BA1CBB6D38B1C6A12660E5E347CA1FFD06E637A51");
const char ClientKeyHex[] = "7e5ee36f4ef9fbe134394b2f72866a246d8374309f505d9b77eaf3e17089c6a3";
const char SessionKeyHex[] = "35d38786bb28842a215130be3bcd00e9ecbd9420a72b2fbf1ae9e074963941ea5bf299dc4c631c49";
const char ClientProofHex[] = "afd8233547ebfa29f430c8e2da658dc21e3dafad";
const char ServerProofHex[] = "7a239850fb96629e58c3b21fbc79f38d0de46c58";

// The value is written most significant byte first and then reversed, so byte 0 holds the least
// significant byte, the same order the keys use.
QByteArray ModulusLE() {
    QByteArray n = Bytes("F8FF1A8B619918032186B68CA092B5557E976C78C73212D91216F6658523C787");
    std::reverse(n.begin(), n.end());
    return n;
}

// Each byte is drawn uniformly from 0 to 255, giving a new salt for every round-trip attempt.
QByteArray RandomBytes(qsizetype size) {
    QByteArray out(size, '\0');
    for (auto& c : out)
        c = char(QRandomGenerator::global()->bounded(256));
    return out;
}

// Little-endian a < b for equal-length keys.
bool LessLE(QByteArray a, QByteArray b) {
    // Reversing puts the most significant byte first, so a byte-wise lexicographic compare becomes
    // a numeric one: a = 01 00 (1) and b = 00 01 (256) become 00 01 and 01 00, and a < b holds.
    std::reverse(a.begin(), a.end());
    std::reverse(b.begin(), b.end());
    // The bytes are compared as uchar because char may be signed, and then 0x80 would sort below
    // 0x7F.
    return std::lexicographical_compare(reinterpret_cast<const uchar*>(a.cbegin()),
                                        reinterpret_cast<const uchar*>(a.cend()),
                                        reinterpret_cast<const uchar*>(b.cbegin()),
                                        reinterpret_cast<const uchar*>(b.cend()));
}

TEST(War3Srp, GroupHash) { EXPECT_EQ(Hex(War3Srp::GroupHash()), "6c0e97ed0af96babb15889eb8bba25a4f08c01f8"); }

TEST(War3Srp, KnownVector) {
    // A fixed private key makes the client key deterministic, so it can be pinned against
    // ClientKeyHex.
    War3Srp srp("wbot", "WarPass3", PrivateKey);
    EXPECT_EQ(Hex(srp.ClientKey()), ClientKeyHex);

    QString error;
    // SessionKey and ServerProof are only checked after ClientProof, the call that takes in the
    // salt and server key.
    const auto proof = srp.ClientProof(Salt, ServerKey, &error);
    ASSERT_TRUE(proof) << error.toStdString();
    EXPECT_EQ(Hex(*proof), ClientProofHex);
    EXPECT_EQ(Hex(srp.SessionKey()), SessionKeyHex);
    EXPECT_EQ(Hex(srp.ServerProof()), ServerProofHex);
}

struct Credentials {
    const char* user;
    const char* password;
    // Whether these credentials should reproduce the pinned client and server proofs.
    bool sameProof;
};

// Lets gtest label each case by its user and password instead of dumping the raw struct.
void PrintTo(const Credentials& c, std::ostream* os) { *os << c.user << " / " << c.password; }

// Name and password are hashed upper-cased, so only their letters count, not the case.
const Credentials CredentialCases[] = {
    {"wbot", "WarPass3", true},  {"WBOT", "warpass3", true},  {"WbOt", "WARPASS3", true},
    {"wbot", "WarPass4", false}, {"wbot2", "WarPass3", false}, {"wbot", "WarPass3 ", false},
};

class War3SrpCredentials : public testing::TestWithParam<Credentials> {};

TEST_P(War3SrpCredentials, ProofDependsOnLettersNotCase) {
    War3Srp srp(GetParam().user, GetParam().password, PrivateKey);
    const auto proof = srp.ClientProof(Salt, ServerKey);
    ASSERT_TRUE(proof);
    // Both proofs must match the pinned vector exactly when sameProof is set, and must both differ
    // otherwise; the trailing-space password shows that nothing is trimmed.
    EXPECT_EQ(Hex(*proof) == ClientProofHex, GetParam().sameProof);
    EXPECT_EQ(Hex(srp.ServerProof()) == ServerProofHex, GetParam().sameProof);
}

INSTANTIATE_TEST_SUITE_P(War3Srp, War3SrpCredentials, testing::ValuesIn(CredentialCases));

// An all-zero salt and key mean the account predates the key exchange: the proof is then the
// chat-service hash of the lower-cased password, and there is no server proof to check.
class War3SrpOldAccount : public testing::TestWithParam<const char*> {};

TEST_P(War3SrpOldAccount, ProofIsHashOfLowerCasedPassword) {
    War3Srp srp("wbot", GetParam(), PrivateKey);
    QString error;
    // Both the salt and the key are exactly 32 zero bytes; the bad-reply table shows that zeros of
    // any other length are rejected.
    const auto proof = srp.ClientProof(QByteArray(32, '\0'), QByteArray(32, '\0'), &error);
    ASSERT_TRUE(proof) << error.toStdString();
    // Every casing of the password gives the same proof as hashing "warpass3" directly.
    EXPECT_EQ(Hex(*proof), Hex(HashData("warpass3")));
    EXPECT_TRUE(srp.ServerProof().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(War3Srp, War3SrpOldAccount, testing::Values("WarPass3", "WARPASS3", "warpass3"));

struct BadReply {
    const char* name;
    QByteArray salt;
    QByteArray serverKey;
};

void PrintTo(const BadReply& c, std::ostream* os) { *os << c.name; }

// Each reply must make ClientProof fail: a salt or key of any length but 32, a key equal to the
// modulus, or an all-zero key paired with a real salt.
const BadReply BadReplies[] = {
    {"SaltShort", Salt.left(31), ServerKey},
    {"SaltLong", Salt + '\1', ServerKey},
    {"SaltEmpty", QByteArray(), ServerKey},
    {"KeyShort", Salt, ServerKey.left(31)},
    {"KeyLong", Salt, ServerKey + '\1'},
    {"KeyEmpty", Salt, QByteArray()},
    {"KeyIsModulus", Salt, ModulusLE()},
    {"KeyIsZero", Salt, QByteArray(32, '\0')},
    // Zeros of the wrong length are not the old-account marker.
    {"ZeroSaltShortZeroKey", QByteArray(32, '\0'), QByteArray(31, '\0')},
    {"ShortZeroSaltZeroKey", QByteArray(31, '\0'), QByteArray(32, '\0')},
};

class War3SrpBadReply : public testing::TestWithParam<BadReply> {};

TEST_P(War3SrpBadReply, GivesNoProofAndSaysWhy) {
    War3Srp srp("wbot", "WarPass3", PrivateKey);
    QString error;
    EXPECT_FALSE(srp.ClientProof(GetParam().salt, GetParam().serverKey, &error));
    // A failure must always come with a reason in error.
    EXPECT_FALSE(error.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(War3Srp, War3SrpBadReply, testing::ValuesIn(BadReplies),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(War3Srp, DrawnSecretsGiveDistinctKeysBelowModulus) {
    // Without a private key each object draws its own secret, so the two client keys should
    // differ.
    War3Srp first("wbot", "WarPass3"), second("wbot", "WarPass3");
    ASSERT_EQ(first.ClientKey().size(), 32);
    ASSERT_EQ(second.ClientKey().size(), 32);
    EXPECT_NE(Hex(first.ClientKey()), Hex(second.ClientKey()));
    for (const QByteArray& key : {first.ClientKey(), second.ClientKey()}) {
        EXPECT_NE(Hex(key), Hex(QByteArray(32, '\0')));
        // Each drawn key must be non-zero and, read little-endian, smaller than the modulus.
        EXPECT_TRUE(LessLE(key, ModulusLE())) << Hex(key);
    }
}

struct RoundTrip {
    const char* name;
    const char* clientPassword;
    const char* serverPassword;
    // Selects a salt of 32 zero bytes in place of a random one.
    bool zeroSalt;
    // Whether the server's expected client proof and the client's server proof should both match.
    bool accepted;
};

void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }

const RoundTrip RoundTrips[] = {
    {"SamePassword", "WarPass3", "WarPass3", false, true},
    {"PasswordCaseDiffers", "warpass3", "WARPASS3", false, true},
    // A zero salt with a real server key is an ordinary exchange, not an old account.
    {"ZeroSalt", "WarPass3", "WarPass3", true, true},
    {"WrongPassword", "WarPass4", "WarPass3", false, false},
    {"WrongPasswordZeroSalt", "WarPass4", "WarPass3", true, false},
};

class War3SrpRoundTrip : public testing::TestWithParam<RoundTrip> {};

// Against a server that derives the shared secret its own way, with fresh random secrets each time.
TEST_P(War3SrpRoundTrip, ServerAcceptsOnlyTheRightPassword) {
    const RoundTrip& c = GetParam();
    // Eight attempts with fresh salts and secrets make it unlikely that a match which holds only
    // for some draws slips through.
    for (int attempt = 0; attempt < 8; ++attempt) {
        SCOPED_TRACE(attempt);
        const QByteArray salt = c.zeroSalt ? QByteArray(32, '\0') : RandomBytes(32);
        War3Srp client("wbot", c.clientPassword);
        TestWar3Server server("wbot", c.serverPassword, salt);
        // The server receives the client key before its server key and expected proof are read.
        server.ReceiveClientKey(client.ClientKey());

        QString error;
        const auto proof = client.ClientProof(salt, server.ServerKey(), &error);
        ASSERT_TRUE(proof) << error.toStdString();
        EXPECT_EQ(*proof == server.ExpectedClientProof(), c.accepted) << Hex(*proof);
        EXPECT_EQ(client.ServerProof() == server.ServerProof(), c.accepted);
    }
}

INSTANTIATE_TEST_SUITE_P(War3Srp, War3SrpRoundTrip, testing::ValuesIn(RoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
