// Sine: the kernel directly up to pi/4, otherwise reduce modulo pi/2 and pick the
// kernel and sign by the quadrant.

#include "math/bits.hpp"
#include "math/portable.hpp"
#include "math/trig_kernels.hpp"

namespace quorlane::math {

double sin(double x) {
    const std::uint32_t ix = bits::high_word(x) & 0x7FFFFFFF;
    if (ix <= 0x3FE921FB) {             // |x| <= about pi/4
        if (ix < 0x3E500000) return x;  // |x| < 2^-26
        return sin_kernel(x, 0.0, 0);
    }
    if (ix >= 0x7FF00000) return x - x;  // inf or NaN
    const Reduction r = rem_pio2(x);
    switch (r.n & 3) {
    case 0: return sin_kernel(r.y0, r.y1, 1);
    case 1: return cos_kernel(r.y0, r.y1);
    case 2: return -sin_kernel(r.y0, r.y1, 1);
    default: return -cos_kernel(r.y0, r.y1);
    }
}

}  // namespace quorlane::math
