// Arcsine: x + x*R(x^2) below 0.5; above, asin(x) = pi/2 - 2*asin(sqrt((1 - x)/2)),
// with sqrt split into an exact head and a tail where the subtraction would
// otherwise lose bits.

#include <cmath>

#include "math/asin_rational.hpp"
#include "math/bits.hpp"
#include "math/portable.hpp"

namespace quorlane::math {

double asin(double x) {
    using detail::pio2_hi, detail::pio2_lo, detail::asin_rational;
    const std::uint32_t hx = bits::high_word(x);
    const std::uint32_t ix = hx & 0x7FFFFFFF;
    if (ix >= 0x3FF00000) {  // |x| >= 1 or NaN
        if (((ix - 0x3FF00000) | bits::low_word(x)) == 0) return x * pio2_hi + 0x1p-120;
        return 0 / (x - x);
    }
    if (ix < 0x3FE00000) {  // |x| < 0.5
        if (ix < 0x3E500000 && ix >= 0x00100000) return x;
        return x + x * asin_rational(x * x);
    }
    const double z = (1 - std::fabs(x)) * 0.5;
    const double s = std::sqrt(z);
    const double r = asin_rational(z);
    double y;
    if (ix >= 0x3FEF3333) {  // |x| > 0.975
        y = pio2_hi - (2 * (s + s * r) - pio2_lo);
    } else {
        const double f = bits::clear_low_word(s);  // f + c = sqrt(z)
        const double c = (z - f * f) / (s + f);
        y = 0.5 * pio2_hi - (2 * s * r - (pio2_lo - 2 * c) - (0.5 * pio2_hi - 2 * f));
    }
    return hx >> 31 ? -y : y;
}

}  // namespace quorlane::math
