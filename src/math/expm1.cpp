// e^x - 1, accurate near 0: the reduction of exp keeps its rounding error c, and the
// recombination is chosen by k so that no cancellation loses the small result.

#include "math/bits.hpp"
#include "math/exp_constants.hpp"
#include "math/portable.hpp"

namespace quorlane::math {

namespace {
using detail::o_threshold, detail::ln2_hi, detail::ln2_lo, detail::invln2;
// Scaled coefficients: Qn here is 2^n times the coefficient of the method.
constexpr double Q1 = -3.33333333333331316428e-02;
constexpr double Q2 = 1.58730158725481460165e-03;
constexpr double Q3 = -7.93650757867487942473e-05;
constexpr double Q4 = 4.00821782732936239552e-06;
constexpr double Q5 = -2.01099218183624371326e-07;
}  // namespace

double expm1(double x) {
    const std::uint64_t word = bits::to_bits(x);
    const std::uint32_t hx = static_cast<std::uint32_t>(word >> 32) & 0x7FFFFFFF;
    const bool sign = word >> 63;
    double hi, lo, c = 0;
    int k;

    // The NaN test comes first because a NaN with its sign bit set would otherwise return -1. For
    // other negative x here, e^x is at most about 2^-56, too small to move the result off -1.
    if (hx >= 0x4043687A) {  // |x| >= 56*ln2
        if (bits::is_nan(x)) return x;
        if (sign) return -1;
        if (x > o_threshold) return x * 0x1p1023;
    }

    if (hx > 0x3FD62E42) {  // |x| > 0.5*ln2
        if (hx < 0x3FF0A2B2) {
            if (!sign) {
                hi = x - ln2_hi;
                lo = ln2_lo;
                k = 1;
            } else {
                hi = x + ln2_hi;
                lo = -ln2_lo;
                k = -1;
            }
        } else {
            // Adding a half with the sign of x makes the truncation round to nearest: x = 2 gives
            // 2.885 + 0.5, so k = 3 and a reduced x near -0.0794.
            k = static_cast<int>(invln2 * x + (sign ? -0.5 : 0.5));
            const double t = k;
            hi = x - t * ln2_hi;  // exact
            lo = t * ln2_lo;
        }
        x = hi - lo;
        // What rounding hi - lo lost: the reduced argument is x + c, and c is folded into e below.
        c = (hi - x) - lo;
    } else if (hx < 0x3C900000) {  // |x| < 2^-54
        return x;
    } else {
        k = 0;
    }

    const double hfx = 0.5 * x;
    const double hxs = x * hfx;
    const double r1 = 1.0 + hxs * (Q1 + hxs * (Q2 + hxs * (Q3 + hxs * (Q4 + hxs * Q5))));
    const double t = 3.0 - r1 * hfx;
    double e = hxs * ((r1 - t) / (6.0 - x * t));
    // Nothing was subtracted from x, so c is 0 and needs no correction.
    if (k == 0) return x - (x * e - hxs);
    e = x * (e - c) - c;
    e -= hxs;
    if (k == -1) return 0.5 * (x - e) - 0.5;
    if (k == 1) {
        if (x < -0.25) return -2.0 * (e - (x + 0.5));
        return 1.0 + 2.0 * (x - e);
    }
    const double twopk = bits::from_bits(static_cast<std::uint64_t>(0x3FF + k) << 52);
    if (k < 0 || k > 56) {
        double y = x - e + 1.0;
        // 2^1024 has no finite double and twopk is infinity here, so the scaling takes two
        // factors.
        if (k == 1024)
            y = y * 2.0 * 0x1p1023;
        else
            y = y * twopk;
        return y - 1.0;
    }
    const double twomk = bits::from_bits(static_cast<std::uint64_t>(0x3FF - k) << 52);
    // 1 - 2^-k is exact here: for x = 2, (-0.0764 + 0.875) * 8 gives 6.389.
    if (k < 20) return (x - e + (1 - twomk)) * twopk;
    return (x - (e + twomk) + 1) * twopk;
}

}  // namespace quorlane::math
