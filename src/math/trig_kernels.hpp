#pragma once
// The argument reduction modulo pi/2 and the kernels on [-pi/4, pi/4] behind the
// trigonometric functions.

#include <cstdint>
#include <span>

namespace quorlane::math {

// x = n*pi/2 + y0 + y1, |y0 + y1| about pi/4 at most.
struct Reduction {
    std::int32_t n;
    double y0, y1;
};
// For |x| above about pi/4; infinities and NaN give n = 0 and NaN parts.
Reduction rem_pio2(double x);

// The reduction of huge arguments given as 24-bit chunks tx of |x| scaled by
// 2^-e0: n modulo 8 and the remainder in up to three parts. precision is 0 to 3
// (24, 53, 64 or 113 bits); precision 1 gives two parts.
struct LargeReduction {
    int n;
    double y[3];
};
LargeReduction rem_pio2_large(std::span<const double> tx, int e0, int precision);

// sin(x + y) for |x + y| <= pi/4; iy = 0 when y is known to be 0.
double sin_kernel(double x, double y, int iy);
// cos(x + y) for |x + y| <= pi/4.
double cos_kernel(double x, double y);
// tan(x + y) for |x + y| <= pi/4, or -1/tan(x + y) when odd is 1.
double tan_kernel(double x, double y, int odd);

}  // namespace quorlane::math
