// Sine and cosine from one reduction; each equals what sin and cos give alone.

#include "math/bits.hpp"
#include "math/portable.hpp"
#include "math/trig_kernels.hpp"

namespace quorlane::math {

SinCos sincos(double x) {
    const std::uint32_t ix = bits::high_word(x) & 0x7FFFFFFF;
    if (ix <= 0x3FE921FB) {                   // |x| <= about pi/4
        if (ix < 0x3E46A09E) return {x, 1.0};  // |x| < 2^-27*sqrt(2)
        return {sin_kernel(x, 0.0, 0), cos_kernel(x, 0.0)};
    }
    if (ix >= 0x7FF00000) {  // inf or NaN
        const double nan = x - x;
        return {nan, nan};
    }
    const Reduction r = rem_pio2(x);
    const double s = sin_kernel(r.y0, r.y1, 1);
    const double c = cos_kernel(r.y0, r.y1);
    switch (r.n & 3) {
    case 0: return {s, c};
    case 1: return {c, -s};
    case 2: return {-s, -c};
    default: return {-c, s};
    }
}

}  // namespace quorlane::math
