#pragma once
// Constants and small helpers shared by the formulas of the classic functions. Problem
// values must come out bit for bit the same everywhere, so multiples of pi are written
// as the doubles they round to instead of being computed, and powers with integer
// exponents follow one fixed square-and-multiply order.

#include <cstddef>
#include <cstdint>
#include <span>

#include <fmt/format.h>

#include "internal_failure.hpp"

namespace quorlane::problems::formula {

inline constexpr double pi = 3.141592653589793;
inline constexpr double two_pi = 6.283185307179586;
inline constexpr double three_pi = 9.42477796076938;
inline constexpr double four_pi = 12.566370614359172;
inline constexpr double six_pi = 18.84955592153876;
inline constexpr double ten_pi = 31.41592653589793;
inline constexpr double twenty_pi = 62.83185307179586;
inline constexpr double half_pi = 1.5707963267948966;

// b^k by square-and-multiply: r starts at b for odd k, else 1.0; each further bit of k
// squares b and multiplies it in when the bit is set.
constexpr double integer_power(double b, std::uint64_t k) {
    double r = (k & 1u) ? b : 1.0;
    k >>= 1;
    while (k != 0) {
        b = b * b;
        if (k & 1u) r = r * b;
        k >>= 1;
    }
    return r;
}

// +1 for +0 and positive values, -1 for -0 and negative values, NaN for NaN.
inline double sign_of(double v) {
    if (v != v) return v;
    return __builtin_signbit(v) ? -1.0 : 1.0;
}

// The larger of v and 0; NaN gives 0.
inline double positive_part(double v) { return v > 0.0 ? v : 0.0; }

// Formulas that read particular genes stop cleanly, instead of reading out of range,
// when a genome is shorter than they need.
inline void require_genes(std::span<const double> x, std::size_t needed) {
    if (x.size() < needed) {
        internal_failure(fmt::format("index out of range: gene {} of a genome of {} genes", needed - 1, x.size()));
    }
}

}  // namespace quorlane::problems::formula
