/*
 * Hashes a byte span with SipHash-1-3: each 8-byte word is absorbed with one round, three more
 * rounds finish, and the four state words are folded into one signed value.
 */
#include "siphash.hpp"

#include <bit>

namespace quorlane::py {

namespace {

struct State {
    std::uint64_t v0, v1, v2, v3;

    void round() {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    }
    void absorb(std::uint64_t m) {
        v3 ^= m;
        round();
        v0 ^= m;
    }
};

std::uint64_t little_endian(const std::byte* p, std::size_t n) {
    std::uint64_t m = 0;
    for (std::size_t k = 0; k < n; ++k) m |= static_cast<std::uint64_t>(p[k]) << (8 * k);
    return m;
}

}  // namespace

std::int64_t siphash13(std::span<const std::byte> bytes) {
    // The key is 0, so the initial state is the algorithm's constants alone.
    State s{0x736f6d6570736575u, 0x646f72616e646f6du, 0x6c7967656e657261u, 0x7465646279746573u};
    const std::size_t n = bytes.size();
    std::size_t at = 0;
    for (; at + 8 <= n; at += 8) s.absorb(little_endian(bytes.data() + at, 8));
    // The last word holds the 0 to 7 leftover bytes, with the length modulo 256 in its top byte:
    // 11 bytes leave 3 below and 11 on top.
    s.absorb(little_endian(bytes.data() + at, n - at) | static_cast<std::uint64_t>(n) << 56);
    s.v2 ^= 0xff;
    for (int k = 0; k < 3; ++k) s.round();
    const auto h = static_cast<std::int64_t>(s.v0 ^ s.v1 ^ s.v2 ^ s.v3);
    // CPython reserves -1 as a hash function's error return, so that value becomes -2.
    return h == -1 ? -2 : h;
}

}  // namespace quorlane::py
