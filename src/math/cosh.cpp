// cosh(x) = (e^|x| + e^-|x|)/2; below ln2 from expm1 as 1 + t^2/(2(1 + t)), which
// keeps the small excess over 1 accurate.

#include "math/bits.hpp"
#include "math/expo2.hpp"
#include "math/portable.hpp"

namespace quorlane::math {

double cosh(double x) {
    x = bits::from_bits(bits::to_bits(x) & 0x7FFFFFFFFFFFFFFFULL);
    const std::uint32_t w = bits::high_word(x);

    if (w < 0x3FE62E42) {  // |x| < ln2
        if (w < 0x3FF00000 - (26 << 20)) return 1;
        const double t = expm1(x);
        return 1 + t * t / (2 * (1 + t));
    }
    if (w < 0x40862E42) {  // |x| < log(DBL_MAX)
        const double t = exp_inner(x);
        return 0.5 * (t + 1 / t);
    }
    // |x| large, infinite or NaN
    return detail::expo2(x);
}

}  // namespace quorlane::math
