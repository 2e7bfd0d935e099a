// atan2(y, x): the angle of the point (x, y), from atan(|y/x|) placed in its
// quadrant, with the zeros and infinities settled first.

#include <cmath>

#include "math/bits.hpp"
#include "math/portable.hpp"

namespace quorlane::math {

namespace {
constexpr double pi = 3.1415926535897931160E+00;
constexpr double pi_lo = 1.2246467991473531772E-16;
}  // namespace

double atan2(double y, double x) {
    if (bits::is_nan(x) || bits::is_nan(y)) return x + y;
    std::uint32_t ix = bits::high_word(x);
    const std::uint32_t lx = bits::low_word(x);
    std::uint32_t iy = bits::high_word(y);
    const std::uint32_t ly = bits::low_word(y);
    if (((ix - 0x3FF00000) | lx) == 0) return atan(y);  // x = 1
    const std::uint32_t m = ((iy >> 31) & 1) | ((ix >> 30) & 2);  // 2*sign(x) + sign(y)
    ix &= 0x7FFFFFFF;
    iy &= 0x7FFFFFFF;

    if ((iy | ly) == 0) {  // y = 0
        switch (m) {
        case 0:
        case 1: return y;
        case 2: return pi;
        default: return -pi;
        }
    }
    if ((ix | lx) == 0) return m & 1 ? -pi / 2 : pi / 2;  // x = 0
    if (ix == 0x7FF00000) {                                // x infinite
        if (iy == 0x7FF00000) {
            switch (m) {
            case 0: return pi / 4;
            case 1: return -pi / 4;
            case 2: return 3 * pi / 4;
            default: return -3 * pi / 4;
            }
        }
        switch (m) {
        case 0: return 0.0;
        case 1: return -0.0;
        case 2: return pi;
        default: return -pi;
        }
    }
    if (ix + (64 << 20) < iy || iy == 0x7FF00000) return m & 1 ? -pi / 2 : pi / 2;  // |y/x| > 2^64

    double z;
    if ((m & 2) && iy + (64 << 20) < ix)  // |y/x| < 2^-64 and x < 0: no spurious underflow
        z = 0;
    else
        z = atan(std::fabs(y / x));
    switch (m) {
    case 0: return z;
    case 1: return -z;
    case 2: return pi - (z - pi_lo);
    default: return (z - pi_lo) - pi;
    }
}

}  // namespace quorlane::math
