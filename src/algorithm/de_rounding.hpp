#pragma once
// The conversions from reals to counts that differential evolution's sizes use.

#include <cmath>
#include <cstdint>

namespace quorlane::algorithm::de::detail {

// Rounded half away from zero; negative values and NaN give 0, values beyond the
// 64-bit range the largest count.
inline std::uint64_t round_to_count(double x) {
    const double r = std::round(x);
    if (!(r > 0)) return 0;
    if (r >= 18446744073709551616.0) return UINT64_MAX;
    return static_cast<std::uint64_t>(r);
}

inline std::uint64_t clamp_count(std::uint64_t x, std::uint64_t low, std::uint64_t high) {
    return x < low ? low : (x > high ? high : x);
}

}  // namespace quorlane::algorithm::de::detail
