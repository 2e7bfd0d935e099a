// Natural logarithm: x = 2^k * (1 + f) with 1 + f in [sqrt(2)/2, sqrt(2)), then
// log(1 + f) = f - s*(f - R(s^2)) with s = f/(2 + f).

#include "math/bits.hpp"
#include "math/exp_constants.hpp"
#include "math/log_reduction.hpp"
#include "math/portable.hpp"

namespace quorlane::math {

namespace {
using detail::ln2_hi, detail::ln2_lo;
using detail::Lg1, detail::Lg2, detail::Lg3, detail::Lg4, detail::Lg5, detail::Lg6, detail::Lg7;
constexpr double two54 = 1.80143985094819840000e+16;
constexpr double zero = 0.0;
}  // namespace

double log(double x) {
    // One gate settles every argument that is not a positive finite number, so that
    // the NaN produced never depends on the argument's payload or the processor.
    if (!(x >= 0)) return bits::from_bits(0x7FF8000000000000ULL);
    if (x == 0) return -two54 / zero;
    if (bits::high_word(x) >= 0x7FF00000) return x;  // +inf

    int k = 0;
    std::int32_t hx = static_cast<std::int32_t>(bits::high_word(x));
    if (hx < 0x00100000) {  // subnormal: scale into the normal range
        k -= 54;
        x *= two54;
        hx = static_cast<std::int32_t>(bits::high_word(x));
    }
    k += (hx >> 20) - 1023;
    hx &= 0x000FFFFF;
    const std::int32_t i0 = (hx + 0x95F64) & 0x100000;
    x = bits::with_high_word(x, static_cast<std::uint32_t>(hx | (i0 ^ 0x3FF00000)));  // x or x/2
    k += i0 >> 20;
    const double f = x - 1.0;
    if ((0x000FFFFF & (2 + hx)) < 3) {  // |f| < 2^-20
        if (f == zero) {
            if (k == 0) return zero;
            const double dk = k;
            return dk * ln2_hi + dk * ln2_lo;
        }
        const double R = f * f * (0.5 - 0.33333333333333333 * f);
        if (k == 0) return f - R;
        const double dk = k;
        return dk * ln2_hi - ((R - dk * ln2_lo) - f);
    }
    const double s = f / (2.0 + f);
    const double dk = k;
    const double z = s * s;
    std::int32_t i = hx - 0x6147A;
    const double w = z * z;
    const std::int32_t j = 0x6B851 - hx;
    const double t1 = w * (Lg2 + w * (Lg4 + w * Lg6));
    const double t2 = z * (Lg1 + w * (Lg3 + w * (Lg5 + w * Lg7)));
    i |= j;
    const double R = t2 + t1;
    if (i > 0) {
        const double hfsq = 0.5 * f * f;
        if (k == 0) return f - (hfsq - s * (hfsq + R));
        return dk * ln2_hi - ((hfsq - (s * (hfsq + R) + dk * ln2_lo)) - f);
    }
    if (k == 0) return f - s * (f - R);
    return dk * ln2_hi - ((s * (f - R) - dk * ln2_lo) - f);
}

}  // namespace quorlane::math
