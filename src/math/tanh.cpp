// tanh(x) from expm1(+-2|x|), the formula chosen by the size of |x| so that neither
// cancellation nor spurious overflow occurs; the sign of x is restored at the end.

#include "math/bits.hpp"
#include "math/portable.hpp"

namespace quorlane::math {

double tanh(double x) {
    const std::uint64_t word = bits::to_bits(x);
    const bool sign = word >> 63;
    x = bits::from_bits(word & 0x7FFFFFFFFFFFFFFFULL);
    const std::uint32_t w = bits::high_word(x);
    double t;

    if (w > 0x3FE193EA) {       // |x| > ln(3)/2, or NaN
        if (w > 0x40340000) {   // |x| > 20, or NaN
            t = 1 - 0 / x;
        } else {
            t = expm1(2 * x);
            t = 1 - 2 / (t + 2);
        }
    } else if (w > 0x3FD058AE) {  // |x| > ln(5/3)/2
        t = expm1(2 * x);
        t = t / (t + 2);
    } else if (w >= 0x00100000) {  // |x| normal
        t = expm1(-2 * x);
        t = -t / (t + 2);
    } else {  // zero or subnormal
        t = x;
    }
    return sign ? -t : t;
}

}  // namespace quorlane::math
