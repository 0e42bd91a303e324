#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtEndian>

#include <bit>
#include <cstddef>
#include <cstring>

// The key of an index of user names. Names come from the network, one or more lookups for every
// join, leave and line of talk, and are short: this key hashes them with SipHash-1-3 keyed by Qt's
// per-process seed, which a flood of chosen names cannot aim at one bucket either, and which costs
// a small part of what QByteArray's own hash costs for a short key on some processors.
struct NameKey {
    QByteArray bytes;

    friend bool operator==(const NameKey&, const NameKey&) = default;
};

size_t qHash(const NameKey& key, size_t seed) noexcept;

// SipHash-c-d of the bytes under the key (k0, k1).
template <int C, int D>
quint64 SipHash(QByteArrayView bytes, quint64 k0, quint64 k1) {
    quint64 v0 = k0 ^ 0x736f6d6570736575ULL, v1 = k1 ^ 0x646f72616e646f6dULL;
    quint64 v2 = k0 ^ 0x6c7967656e657261ULL, v3 = k1 ^ 0x7465646279746573ULL;
    auto rounds = [&](int count) {
        for (int i = 0; i < count; ++i) {
            v0 += v1, v1 = std::rotl(v1, 13), v1 ^= v0, v0 = std::rotl(v0, 32);
            v2 += v3, v3 = std::rotl(v3, 16), v3 ^= v2;
            v0 += v3, v3 = std::rotl(v3, 21), v3 ^= v0;
            v2 += v1, v1 = std::rotl(v1, 17), v1 ^= v2, v2 = std::rotl(v2, 32);
        }
    };
    auto compress = [&](quint64 word) {
        v3 ^= word;
        rounds(C);
        v0 ^= word;
    };
    const size_t size = size_t(bytes.size());
    const char* at = bytes.data();
    for (const char* end = at + (size & ~size_t(7)); at != end; at += 8)
        compress(qFromLittleEndian<quint64>(at));
    unsigned char tail[8] = {};
    if (size & 7)
        std::memcpy(tail, at, size & 7);
    compress(qFromLittleEndian<quint64>(tail) | quint64(size) << 56);
    v2 ^= 0xff;
    rounds(D);
    return v0 ^ v1 ^ v2 ^ v3;
}
