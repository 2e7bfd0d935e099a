#pragma once
// Small conversions and clamps whose NaN behaviour the operators rely on.

#include <cstdint>
#include <limits>

namespace quorlane::op {

// Truncation toward zero, saturating: negative values and NaN give 0, values of
// 2^64 and more the largest u64.
inline std::uint64_t saturating_u64(double x) {
    if (!(x > 0.0)) return 0;
    if (x >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(x);
}

// The larger of low and x, or low when x is NaN.
inline double max_or_low(double low, double x) { return x > low ? x : low; }
// The smaller of high and x, or high when x is NaN.
inline double min_or_high(double high, double x) { return x < high ? x : high; }

// x brought into [low, high]; NaN becomes low.
inline double clamp_into(double x, double low, double high) { return min_or_high(high, max_or_low(low, x)); }

}  // namespace quorlane::op
