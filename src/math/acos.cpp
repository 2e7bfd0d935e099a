// Arccosine: pi/2 - asin(x) below 0.5; beyond, 2*asin(sqrt((1 - |x|)/2)) measured
// from 0 or from pi, with the square root split into an exact head and a tail for
// positive x.

#include <cmath>

#include "math/asin_rational.hpp"
#include "math/bits.hpp"
#include "math/portable.hpp"

namespace quorlane::math {

double acos(double x) {
    using detail::pio2_hi, detail::pio2_lo, detail::asin_rational;
    const std::uint32_t hx = bits::high_word(x);
    const std::uint32_t ix = hx & 0x7FFFFFFF;
    if (ix >= 0x3FF00000) {  // |x| >= 1 or NaN
        if (((ix - 0x3FF00000) | bits::low_word(x)) == 0) {
            if (hx >> 31) return 2 * pio2_hi + 0x1p-120;
            return 0;
        }
        return 0 / (x - x);
    }
    if (ix < 0x3FE00000) {                                 // |x| < 0.5
        if (ix <= 0x3C600000) return pio2_hi + 0x1p-120;  // |x| < 2^-57
        return pio2_hi - (x - (pio2_lo - x * asin_rational(x * x)));
    }
    if (hx >> 31) {  // x < -0.5
        const double z = (1.0 + x) * 0.5;
        const double s = std::sqrt(z);
        const double w = asin_rational(z) * s - pio2_lo;
        return 2 * (pio2_hi - (s + w));
    }
    // x > 0.5
    const double z = (1.0 - x) * 0.5;
    const double s = std::sqrt(z);
    const double df = bits::clear_low_word(s);
    const double c = (z - df * df) / (s + df);
    const double w = asin_rational(z) * s + c;
    return 2 * (df + w);
}

}  // namespace quorlane::math
