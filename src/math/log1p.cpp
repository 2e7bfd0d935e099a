// log(1 + x), accurate near 0: small arguments use f = x directly; the others form
// u = 1 + x and carry the rounding error of that sum as a correction term c.

#include "math/bits.hpp"
#include "math/exp_constants.hpp"
#include "math/log_reduction.hpp"
#include "math/portable.hpp"

namespace quorlane::math {

namespace {
using detail::ln2_hi, detail::ln2_lo;
using detail::Lg1, detail::Lg2, detail::Lg3, detail::Lg4, detail::Lg5, detail::Lg6, detail::Lg7;
}  // namespace

double log1p(double x) {
    const std::uint64_t word = bits::to_bits(x);
    const std::uint32_t hx = static_cast<std::uint32_t>(word >> 32);
    int k = 1;
    double c = 0, f = 0;
    if (hx < 0x3FDA827A || hx >> 31) {  // 1 + x < sqrt(2)
        if (hx >= 0xBFF00000) {         // x <= -1, -inf, or NaN with the sign bit
            if (x == -1) return x / 0.0;
            return (x - x) / 0.0;
        }
        if (hx << 1 < 0x3CA00000u << 1) return x;  // |x| < 2^-53
        if (hx <= 0xBFD2BEC4) {                     // sqrt(2)/2 <= 1 + x
            k = 0;
            c = 0;
            f = x;
        }
    } else if (hx >= 0x7FF00000) {
        return x;
    }
    if (k) {
        const double u = 1 + x;
        std::uint32_t hu = bits::high_word(u);
        hu += 0x3FF00000 - 0x3FE6A09E;
        k = static_cast<int>(hu >> 20) - 0x3FF;
        if (k < 54) {
            c = k >= 2 ? 1 - (u - x) : x - (u - 1);
            c /= u;
        } else {
            c = 0;
        }
        hu = (hu & 0x000FFFFF) + 0x3FE6A09E;
        f = bits::from_bits(static_cast<std::uint64_t>(hu) << 32 | (bits::to_bits(u) & 0xFFFFFFFF)) - 1;
    }
    const double hfsq = 0.5 * f * f;
    const double s = f / (2 + f);
    const double z = s * s;
    const double w = z * z;
    const double t1 = w * (Lg2 + w * (Lg4 + w * Lg6));
    const double t2 = z * (Lg1 + w * (Lg3 + w * (Lg5 + w * Lg7)));
    const double R = t2 + t1;
    const double dk = k;
    return s * (hfsq + R) + (dk * ln2_lo + c) - hfsq + f + dk * ln2_hi;
}

}  // namespace quorlane::math
