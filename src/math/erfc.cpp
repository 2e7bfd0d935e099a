// Complementary error function: a rational approximation of erf below 0.84375,
// erfc_tail up to 28, and the limits 0 and 2 beyond.

#include "math/bits.hpp"
#include "math/portable.hpp"

namespace quorlane::math {

namespace {
// erf(x) is approximated as x + x*y with y = pp(x^2)/qq(x^2); pp0 is 2/sqrt(pi) - 1, the slope of
// erf at 0 less the x already taken out.
constexpr double pp0 = 1.28379167095512558561e-01;
constexpr double pp1 = -3.25042107247001499370e-01;
constexpr double pp2 = -2.84817495755985104766e-02;
constexpr double pp3 = -5.77027029648944159157e-03;
constexpr double pp4 = -2.37630166566501626084e-05;
constexpr double qq1 = 3.97917223959155352819e-01;
constexpr double qq2 = 6.50222499887672944485e-02;
constexpr double qq3 = 5.08130628187576562776e-03;
constexpr double qq4 = 1.32494738004321644526e-04;
constexpr double qq5 = -3.96022827877536812320e-06;
}  // namespace

double erfc(double x) {
    const std::uint32_t word = bits::high_word(x);
    const int sign = static_cast<int>(word >> 31);
    const std::uint32_t ix = word & 0x7FFFFFFF;
    if (ix >= 0x7FF00000) return 2 * sign + 1 / x;  // NaN, or +inf -> 0, -inf -> 2
    if (ix < 0x3FEB0000) {                           // |x| < 0.84375
        // erf(x) is about 1.13x here, so the factor cannot matter: either form rounds to 1.
        if (ix < 0x3C700000) return 1.0 - x;         // |x| < 2^-56
        const double z = x * x;
        const double r = pp0 + z * (pp1 + z * (pp2 + z * (pp3 + z * pp4)));
        const double s = 1.0 + z * (qq1 + z * (qq2 + z * (qq3 + z * (qq4 + z * qq5))));
        const double y = r / s;
        // From 1/4 up, x - 0.5 is exact, so less is lost than in 1 - erf(x): x = 0.5 gives 0.5 -
        // (0 + 0.0205) = 0.4795.
        if (sign || ix < 0x3FD00000) return 1.0 - (x + x * y);  // x < 1/4
        return 0.5 - (x - 0.5 + x * y);
    }
    if (ix < 0x403C0000) {  // 0.84375 <= |x| < 28
        // The tail depends on |x| alone; negative x follows from erfc(-x) = 2 - erfc(x).
        const double t = erfc_tail(ix, x);
        return sign ? 2 - t : t;
    }
    // The product underflows to 0, and 2 less the smallest normal number rounds to 2.
    return sign ? 2 - 0x1p-1022 : 0x1p-1022 * 0x1p-1022;
}

}  // namespace quorlane::math
