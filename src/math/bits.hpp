#pragma once
// Access to the words of a binary64 value, as the published routines use them: the
// high word is the upper 32 bits of the bit pattern (sign, exponent, top 20 fraction
// bits), the low word the lower 32.

#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// x with its low 32 bits cleared: the head of an exact two-part split. On x86-64 the
// mask is applied in the vector register, which avoids two slow moves between the
// integer and floating-point register files on a critical path.
inline double clear_low_word(double x) {
#if defined(__SSE2__)
    const __m128d mask = _mm_castsi128_pd(_mm_set_epi64x(0, static_cast<long long>(0xFFFFFFFF00000000ULL)));
    return _mm_cvtsd_f64(_mm_and_pd(_mm_set_sd(x), mask));
#else
    return from_bits(to_bits(x) & 0xFFFFFFFF00000000ULL);
#endif
}

// 2^n for -1022 <= n <= 1023.
inline double two_to(int n) { return from_bits(static_cast<std::uint64_t>(0x3FF + n) << 52); }

// y * 2^n for a product known to be a finite normal number, n <= 1024: the same bits as
// adding n to y's exponent field, without moving y through the integer registers.
inline double scale_normal(double y, int n) { return n < 1024 ? y * two_to(n) : y * 2.0 * 0x1p1023; }

inline bool is_nan(double x) { return (to_bits(x) & 0x7FFFFFFFFFFFFFFFULL) > 0x7FF0000000000000ULL; }

}  // namespace quorlane::math::bits
