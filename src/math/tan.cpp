// Tangent: the kernel directly up to pi/4, otherwise reduce modulo pi/2; odd
// quadrants take -1/tan of the remainder.

#include "math/bits.hpp"
#include "math/portable.hpp"
#include "math/trig_kernels.hpp"

namespace quorlane::math {

double tan(double x) {
    const std::uint32_t ix = bits::high_word(x) & 0x7FFFFFFF;
    if (ix <= 0x3FE921FB) {             // |x| <= about pi/4
        if (ix < 0x3E400000) return x;  // |x| < 2^-27
        return tan_kernel(x, 0.0, 0);
    }
    if (ix >= 0x7FF00000) return x - x;  // inf or NaN
    const Reduction r = rem_pio2(x);
    return tan_kernel(r.y0, r.y1, r.n & 1);
}

}  // namespace quorlane::math
