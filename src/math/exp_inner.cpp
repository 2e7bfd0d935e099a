// e^x with the reduction of exp, recombined as 1 + (((r*c)/(2 - c) - lo) + hi) and
// scaled by scalbn. Kept apart from exp because the two differ at |x| just above
// 2^-28, and the callers of each are fixed.

#include "math/bits.hpp"
#include "math/exp_constants.hpp"
#include "math/portable.hpp"

namespace quorlane::math {

namespace {
using detail::invln2, detail::P1, detail::P2, detail::P3, detail::P4, detail::P5;
constexpr double half[2] = {0.5, -0.5};
constexpr double ln2hi = 6.93147180369123816490e-01;
constexpr double ln2lo = 1.90821492927058770002e-10;
}  // namespace

double exp_inner(double x) {
    const std::uint32_t word = bits::high_word(x);
    const int sign = static_cast<int>(word >> 31);
    const std::uint32_t hx = word & 0x7FFFFFFF;
    double hi, lo;
    int k;

    if (hx >= 0x4086232B) {
        if (bits::is_nan(x)) return x;
        if (x > 709.782712893383973096) return x * 0x1p1023;
        if (x < -745.13321910194110842) return 0;
    }

    if (hx > 0x3FD62E42) {
        if (hx >= 0x3FF0A2B2)
            k = static_cast<int>(invln2 * x + half[sign]);
        else
            k = 1 - sign - sign;
        hi = x - k * ln2hi;
        lo = k * ln2lo;
        x = hi - lo;
    } else if (hx > 0x3E300000) {
        k = 0;
        hi = x;
        lo = 0;
    } else {
        return 1 + x;
    }

    const double xx = x * x;
    const double c = x - xx * (P1 + xx * (P2 + xx * (P3 + xx * (P4 + xx * P5))));
    const double y = 1 + (((x * c) / (2 - c) - lo) + hi);
    if (k == 0) return y;
    return scalbn(y, k);
}

}  // namespace quorlane::math
