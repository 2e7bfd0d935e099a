// sqrt(x^2 + y^2): each square is formed exactly as a head and a tail by Dekker's
// splitting, after scaling both arguments away from overflow and underflow, and the
// sum is taken from the smallest part up before the one correctly rounded sqrt.

#include <cmath>
#include <utility>

#include "math/bits.hpp"
#include "math/portable.hpp"

namespace quorlane::math {

namespace {
constexpr double SPLIT = 0x1p27 + 1;

void square(double x, double* hi, double* lo) {
    const double xc = x * SPLIT;
    const double xh = x - xc + xc;
    const double xl = x - xh;
    *hi = x * x;
    *lo = xh * xh - *hi + 2 * xh * xl + xl * xl;
}
}  // namespace

double hypot(double x, double y) {
    std::uint64_t ux = bits::to_bits(x) & 0x7FFFFFFFFFFFFFFFULL;
    std::uint64_t uy = bits::to_bits(y) & 0x7FFFFFFFFFFFFFFFULL;
    if (ux < uy) std::swap(ux, uy);  // |x| >= |y|, a NaN above +inf

    const int ex = static_cast<int>(ux >> 52);
    const int ey = static_cast<int>(uy >> 52);
    x = bits::from_bits(ux);
    y = bits::from_bits(uy);
    if (ey == 0x7FF) return y;  // so hypot(inf, NaN) = inf
    if (ex == 0x7FF || uy == 0) return x;
    if (ex - ey > 64) return x + y;

    double z = 1;
    if (ex > 0x3FF + 510) {
        z = 0x1p700;
        x *= 0x1p-700;
        y *= 0x1p-700;
    } else if (ey < 0x3FF - 450) {
        z = 0x1p-700;
        x *= 0x1p700;
        y *= 0x1p700;
    }
    double hx, lx, hy, ly;
    square(x, &hx, &lx);
    square(y, &hy, &ly);
    return z * std::sqrt(ly + lx + hy + hx);
}

}  // namespace quorlane::math
