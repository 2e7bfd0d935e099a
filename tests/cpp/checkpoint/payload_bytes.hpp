#pragma once
// Payload bytes written by hand from the layout, for the codec and record tests that
// must not build them with the writer under test: f64 words in little-endian order, and
// byte strings joined.

#include <bit>
#include <cstdint>
#include <initializer_list>

#include "checkpoint/payload.hpp"

namespace quorlane::checkpoint {

inline Bytes f64(double v) {
    Bytes out;
    const auto bits = std::bit_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    return out;
}

inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace quorlane::checkpoint
