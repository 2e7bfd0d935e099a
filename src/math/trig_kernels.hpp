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

// The two kernels are inline: the simulations call sin and cos in their innermost loops.

// sin(x + y) for |x + y| <= pi/4; iy = 0 when y is known to be 0:
// x + x^3*(S1 + x^2*R(x^2)), with the tail y folded in to first order when the argument
// came from a reduction.
inline double sin_kernel(double x, double y, int iy) {
    constexpr double S1 = -1.66666666666666324348e-01;
    constexpr double S2 = 8.33333333332248946124e-03;
    constexpr double S3 = -1.98412698298579493134e-04;
    constexpr double S4 = 2.75573137070700676789e-06;
    constexpr double S5 = -2.50507602534068634195e-08;
    constexpr double S6 = 1.58969099521155010221e-10;
    const double z = x * x;
    const double w = z * z;
    const double r = S2 + z * (S3 + z * S4) + z * w * (S5 + z * S6);
    const double v = z * x;
    if (iy == 0) return x + v * (S1 + z * r);
    return x - ((z * (0.5 * y - v * r) - y) - v * S1);
}

// cos(x + y) for |x + y| <= pi/4: 1 - x^2/2 + x^4*R(x^2), with 1 - x^2/2 rounded as w
// and its rounding error added back so that no bits are lost when x^2/2 is large.
inline double cos_kernel(double x, double y) {
    constexpr double C1 = 4.16666666666666019037e-02;
    constexpr double C2 = -1.38888888888741095749e-03;
    constexpr double C3 = 2.48015872894767294178e-05;
    constexpr double C4 = -2.75573143513906633035e-07;
    constexpr double C5 = 2.08757232129817482790e-09;
    constexpr double C6 = -1.13596475577881948265e-11;
    const double z = x * x;
    double w = z * z;
    const double r = z * (C1 + z * (C2 + z * C3)) + w * w * (C4 + z * (C5 + z * C6));
    const double hz = 0.5 * z;
    w = 1.0 - hz;
    return w + (((1.0 - w) - hz) + (z * r - x * y));
}

// tan(x + y) for |x + y| <= pi/4, or -1/tan(x + y) when odd is 1.
double tan_kernel(double x, double y, int odd);

}  // namespace quorlane::math
