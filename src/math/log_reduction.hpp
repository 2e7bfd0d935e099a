#pragma once
// The reduction shared by log2 and log10: x = 2^k * (1 + f) with 1 + f in
// [sqrt(2)/2, sqrt(2)), and log(1 + f) = f - hfsq + s*(hfsq + R) split into an
// exact head hi and a tail lo.

#include "math/bits.hpp"

namespace quorlane::math::detail {

struct LogParts {
    int k;
    double hi, lo;
};

inline constexpr double Lg1 = 6.666666666666735130e-01;
inline constexpr double Lg2 = 3.999999999940941908e-01;
inline constexpr double Lg3 = 2.857142874366239149e-01;
inline constexpr double Lg4 = 2.222219843214978396e-01;
inline constexpr double Lg5 = 1.818357216161805012e-01;
inline constexpr double Lg6 = 1.531383769920937332e-01;
inline constexpr double Lg7 = 1.479819860511658591e-01;

// Settles the special arguments (returning true with the result in *special), or
// reduces x.
inline bool log_reduce(double x, double* special, LogParts* parts) {
    std::uint64_t word = bits::to_bits(x);
    std::uint32_t hx = static_cast<std::uint32_t>(word >> 32);
    int k = 0;
    if (hx < 0x00100000 || hx >> 31) {
        if (word << 1 == 0) {
            *special = -1 / (x * x);  // -inf
            return true;
        }
        if (hx >> 31) {
            *special = (x - x) / 0.0;  // NaN
            return true;
        }
        k -= 54;  // subnormal: scale into the normal range
        x *= 0x1p54;
        word = bits::to_bits(x);
        hx = static_cast<std::uint32_t>(word >> 32);
    } else if (hx >= 0x7FF00000) {
        *special = x;
        return true;
    } else if (hx == 0x3FF00000 && word << 32 == 0) {
        *special = 0;
        return true;
    }

    hx += 0x3FF00000 - 0x3FE6A09E;
    k += static_cast<int>(hx >> 20) - 0x3FF;
    hx = (hx & 0x000FFFFF) + 0x3FE6A09E;
    x = bits::from_bits(static_cast<std::uint64_t>(hx) << 32 | (word & 0xFFFFFFFF));

    const double f = x - 1.0;
    const double hfsq = 0.5 * f * f;
    const double s = f / (2.0 + f);
    const double z = s * s;
    const double w = z * z;
    const double t1 = w * (Lg2 + w * (Lg4 + w * Lg6));
    const double t2 = z * (Lg1 + w * (Lg3 + w * (Lg5 + w * Lg7)));
    const double R = t2 + t1;

    // f - hfsq is taken in two parts, the head with 20 significant bits, so that the
    // cancellation near sqrt(2) and sqrt(2)/2 loses nothing.
    const double hi = bits::clear_low_word(f - hfsq);
    const double lo = f - hi - hfsq + s * (hfsq + R);
    *parts = {k, hi, lo};
    return false;
}

}  // namespace quorlane::math::detail
