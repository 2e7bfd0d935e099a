// exp(x^2)*erfc(x) without the overflow of exp(x^2) or the underflow of erfc(x):
// the product of the two for moderate x, with x^2 carried exactly as t + lo, the
// reflection erfcx(x) = 2*exp(x^2) - erfcx(-x) below 0, and the asymptotic series
// from 26 on.

#include "math/bits.hpp"
#include "math/portable.hpp"

namespace quorlane::math {

namespace {
constexpr double series_start = 26.0;
constexpr double two_over_sqrt_pi = 1.1283791670955126;
// (-1)^n (2n - 1)!! for n = 8 down to 1
constexpr double series[] = {2027025, -135135, 10395, -945, 105, -15, 3, -1};

// exp(x^2) for x < 26, with the rounding error of x^2 folded in to first order.
double exp_square(double x) {
    const double t = x * x;
    const double c = 134217729.0 * x;  // 2^27 + 1: Dekker's split of x
    const double xh = c - (c - x);
    const double xl = x - xh;
    const double lo = xl * xl + ((xh + xh) * xl + (xh * xh - t));
    const double e = exp(t);
    if (e == bits::from_bits(0x7FF0000000000000ULL)) return e;
    return e + lo * e;
}
}  // namespace

double erfcx(double x) {
    if (bits::is_nan(x)) return x;
    if (x < 0) {
        const double e = exp_square(x);
        if (e == bits::from_bits(0x7FF0000000000000ULL)) return e;
        return (e + e) - erfcx(-x);
    }
    if (x < series_start) return erfc(x) * exp_square(x);
    const double r = 1 / x;
    const double u = (r * 0.5) * r;
    double p = 0;
    for (double c : series) p = p * u + c;
    p = p * u;
    return ((r * two_over_sqrt_pi) * 0.5) * (p + 1);
}

}  // namespace quorlane::math
