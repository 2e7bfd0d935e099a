#pragma once
// Access to the words of a binary64 value, as the published routines use them: the
// high word is the upper 32 bits of the bit pattern (sign, exponent, top 20 fraction
// bits), the low word the lower 32.

#include <bit>
#include <cstdint>

namespace quorlane::math::bits {

inline std::uint64_t to_bits(double x) { return std::bit_cast<std::uint64_t>(x); }
inline double from_bits(std::uint64_t b) { return std::bit_cast<double>(b); }

inline std::uint32_t high_word(double x) { return static_cast<std::uint32_t>(to_bits(x) >> 32); }
inline std::uint32_t low_word(double x) { return static_cast<std::uint32_t>(to_bits(x)); }

inline double from_words(std::uint32_t high, std::uint32_t low) {
    return from_bits(static_cast<std::uint64_t>(high) << 32 | low);
}
inline double with_high_word(double x, std::uint32_t high) { return from_words(high, low_word(x)); }
inline double with_low_word(double x, std::uint32_t low) { return from_words(high_word(x), low); }
// x with its low 32 bits cleared: the head of an exact two-part split.
inline double clear_low_word(double x) { return from_bits(to_bits(x) & 0xFFFFFFFF00000000ULL); }

inline bool is_nan(double x) { return (to_bits(x) & 0x7FFFFFFFFFFFFFFFULL) > 0x7FF0000000000000ULL; }

}  // namespace quorlane::math::bits
