/*
 * Gives asin the correction R, evaluated at x*x below 0.5 and at (1 - |x|)/2 above, and pi/2 in
 * two parts.
 */
#pragma once
// R(z) = p(z)/q(z), the rational approximation shared by asin and acos:
// asin(x) = x + x*R(x^2) for |x| <= 0.5.

namespace quorlane::math::detail {

inline constexpr double pio2_hi = 1.57079632679489655800e+00;
// What rounding pi/2 to pio2_hi leaves over, brought in separately to keep those bits.
inline constexpr double pio2_lo = 6.12323399573676603587e-17;

inline double asin_rational(double z) {
    constexpr double pS0 = 1.66666666666666657415e-01;
    constexpr double pS1 = -3.25565818622400915405e-01;
    constexpr double pS2 = 2.01212532134862925881e-01;
    constexpr double pS3 = -4.00555345006794114027e-02;
    constexpr double pS4 = 7.91534994289814532176e-04;
    constexpr double pS5 = 3.47933107596021167570e-05;
    constexpr double qS1 = -2.40339491173441421878e+00;
    constexpr double qS2 = 2.02094576023350569471e+00;
    constexpr double qS3 = -6.88283971605453293030e-01;
    constexpr double qS4 = 7.70381505559019352791e-02;
    // The factor z makes R(0) = 0. For x = 0.5, z is 0.25 and R about 0.0472, so asin is 0.5 +
    // 0.5*0.0472 = 0.5236.
    const double p = z * (pS0 + z * (pS1 + z * (pS2 + z * (pS3 + z * (pS4 + z * pS5)))));
    const double q = 1.0 + z * (qS1 + z * (qS2 + z * (qS3 + z * qS4)));
    return p / q;
}

}  // namespace quorlane::math::detail
