#include "bot/lists/NameKey.h"

size_t qHash(const NameKey& key, size_t seed) noexcept {
    // Qt's seed is random for each run (0 when QT_HASH_SEED=0 asks for repeatable runs).
    const quint64 k0 = seed;
    const quint64 k1 = std::rotl(k0, 32) ^ 0x9e3779b97f4a7c15ULL;
    return size_t(SipHash<1, 3>(key.bytes, k0, k1));
}
