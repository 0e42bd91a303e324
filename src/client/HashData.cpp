/*
 * Computes the 20-byte hash over 64-byte blocks of the input, zero-filling each block where the
 * input ends. Five words of state are chained through an 80-step loop per block, and each block's
 * result is added to the state. The output is the five state words in order, as MakeDWORD writes
 * them.
 */
#include "client/HashData.h"

#include "packet/Conversions.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

QByteArray HashData(const QByteArray& data) {
    std::uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    const qsizetype n = data.size();

    // Offsets run while not past the end, so an input that fills its last block gets one more, all zero.
    for (qsizetype offset = 0; offset <= n; offset += 64) {
        char block[64] = {};
        // For 70 bytes the offsets are 0 and 64: the first block takes 64 bytes, the second takes
        // 6 followed by 58 zeros. An empty input hashes one all-zero block.
        const qsizetype take = std::min<qsizetype>(64, n - offset);
        if (take > 0)
            std::memcpy(block, data.constData() + offset, size_t(take));

        std::array<std::uint32_t, 80> w{};
        for (int i = 0; i < 16; ++i)
            w[i] = ReadLE32(block + 4 * i);
        for (int t = 16; t < 80; ++t)
            w[t] = std::uint32_t(1) << ((w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16]) & 31);

        std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (int t = 0; t < 80; ++t) {
            std::uint32_t f, k;
            if (t < 20) {
                f = (b & c) | (~b & d);
                k = 0x5A827999;
            } else if (t < 40) {
                f = b ^ c ^ d;
                k = 0x6ED9EBA1;
            } else if (t < 60) {
                f = (b & c) | (b & d) | (c & d);
                k = 0x8F1BBCDC;
            } else {
                f = b ^ c ^ d;
                k = 0xCA62C1D6;
            }
            const std::uint32_t temp = std::rotl(a, 5) + f + e + k + w[t];
            e = d;
            d = c;
            c = std::rotl(b, 30);
            b = a;
            a = temp;
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
    }

    QByteArray out;
    out.reserve(20);
    for (std::uint32_t v : h)
        out += MakeDWORD(qint32(v));
    return out;
}
