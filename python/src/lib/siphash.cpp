#include "siphash.hpp"

#include <bit>

namespace quorlane::py {
namespace {

struct State {
    std::uint64_t v0 = 0x736f6d6570736575ULL, v1 = 0x646f72616e646f6dULL, v2 = 0x6c7967656e657261ULL,
                  v3 = 0x7465646279746573ULL;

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
    void compress(std::uint64_t m) {
        v3 ^= m;
        round();
        v0 ^= m;
    }
};

std::uint64_t load_le(const unsigned char* p, std::size_t n) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= std::uint64_t{p[i]} << (8 * i);
    return v;
}

}  // namespace

std::uint64_t siphash13(std::span<const unsigned char> bytes) {
    // Keys 0: the initial constants xored with zero stay as they are.
    State s;
    const std::size_t n = bytes.size();
    const std::size_t whole = n / 8 * 8;
    for (std::size_t i = 0; i < whole; i += 8) s.compress(load_le(bytes.data() + i, 8));
    const std::uint64_t last = (std::uint64_t{n & 0xFF} << 56) | load_le(bytes.data() + whole, n - whole);
    s.compress(last);
    s.v2 ^= 0xFF;
    for (int i = 0; i < 3; ++i) s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

std::int64_t python_hash(std::span<const unsigned char> bytes) {
    const auto h = static_cast<std::int64_t>(siphash13(bytes));
    return h == -1 ? -2 : h;
}

}  // namespace quorlane::py
