// sin(x + y) on [-pi/4, pi/4]: x + x^3*(S1 + x^2*R(x^2)), with the tail y folded in
// to first order when the argument came from a reduction.

#include "math/trig_kernels.hpp"

namespace quorlane::math {

namespace {
constexpr double S1 = -1.66666666666666324348e-01;
constexpr double S2 = 8.33333333332248946124e-03;
constexpr double S3 = -1.98412698298579493134e-04;
constexpr double S4 = 2.75573137070700676789e-06;
constexpr double S5 = -2.50507602534068634195e-08;
constexpr double S6 = 1.58969099521155010221e-10;
}  // namespace

double sin_kernel(double x, double y, int iy) {
    const double z = x * x;
    const double w = z * z;
    const double r = S2 + z * (S3 + z * S4) + z * w * (S5 + z * S6);
    const double v = z * x;
    if (iy == 0) return x + v * (S1 + z * r);
    return x - ((z * (0.5 * y - v * r) - y) - v * S1);
}

}  // namespace quorlane::math
