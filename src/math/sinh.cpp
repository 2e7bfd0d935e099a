// sinh(x) = (e^|x| - e^-|x|)/2 with the sign of x, from expm1 so that small
// arguments keep their accuracy.

#include "math/bits.hpp"
#include "math/expo2.hpp"
#include "math/portable.hpp"

namespace quorlane::math {

double sinh(double x) {
    const std::uint64_t word = bits::to_bits(x);
    const double h = word >> 63 ? -0.5 : 0.5;
    const double absx = bits::from_bits(word & 0x7FFFFFFFFFFFFFFFULL);
    const std::uint32_t w = bits::high_word(absx);

    if (w < 0x40862E42) {  // |x| < log(DBL_MAX)
        const double t = expm1(absx);
        if (w < 0x3FF00000) {
            if (w < 0x3FF00000 - (26 << 20)) return x;
            return h * (2 * t - t * t / (t + 1));
        }
        return h * (t + t / (t + 1));
    }
    // |x| large, infinite or NaN
    return 2 * h * detail::expo2(absx);
}

}  // namespace quorlane::math
