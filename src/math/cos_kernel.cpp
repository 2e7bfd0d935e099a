// cos(x + y) on [-pi/4, pi/4]: 1 - x^2/2 + x^4*R(x^2), with 1 - x^2/2 rounded as w
// and its rounding error added back so that no bits are lost when x^2/2 is large.

#include "math/trig_kernels.hpp"

namespace quorlane::math {

namespace {
constexpr double C1 = 4.16666666666666019037e-02;
constexpr double C2 = -1.38888888888741095749e-03;
constexpr double C3 = 2.48015872894767294178e-05;
constexpr double C4 = -2.75573143513906633035e-07;
constexpr double C5 = 2.08757232129817482790e-09;
constexpr double C6 = -1.13596475577881948265e-11;
}  // namespace

double cos_kernel(double x, double y) {
    const double z = x * x;
    double w = z * z;
    const double r = z * (C1 + z * (C2 + z * C3)) + w * w * (C4 + z * (C5 + z * C6));
    const double hz = 0.5 * z;
    w = 1.0 - hz;
    return w + (((1.0 - w) - hz) + (z * r - x * y));
}

}  // namespace quorlane::math
