// e^x: reduction x = k*ln2 + r with |r| <= ln2/2, a rational approximation of e^r,
// and k added to the exponent field.

#include "math/bits.hpp"
#include "math/exp_constants.hpp"
#include "math/portable.hpp"

namespace quorlane::math {

namespace {
using detail::huge, detail::o_threshold, detail::invln2, detail::P1, detail::P2, detail::P3, detail::P4, detail::P5;
constexpr double one = 1.0;
constexpr double halF[2] = {0.5, -0.5};
constexpr double twom1000 = 9.33263618503218878990e-302;
constexpr double u_threshold = -7.45133219101941108420e+02;
constexpr double ln2HI[2] = {6.93147180369123816490e-01, -6.93147180369123816490e-01};
constexpr double ln2LO[2] = {1.90821492927058770002e-10, -1.90821492927058770002e-10};
}  // namespace

double exp(double x) {
    const std::uint32_t word = bits::high_word(x);
    const int xsb = static_cast<int>(word >> 31);
    const std::uint32_t hx = word & 0x7FFFFFFF;
    double hi = 0, lo = 0;
    int k = 0;

    if (hx >= 0x40862E42) {
        if (bits::is_nan(x)) return x;  // the same bits, payload included
        if (x > o_threshold) return huge * huge;
        if (x < u_threshold) return twom1000 * twom1000;
    }

    if (hx > 0x3FD62E42) {
        if (hx < 0x3FF0A2B2) {
            hi = x - ln2HI[xsb];
            lo = ln2LO[xsb];
            k = 1 - xsb - xsb;
        } else {
            k = static_cast<int>(invln2 * x + halF[xsb]);
            const double t = k;
            hi = x - t * ln2HI[0];  // exact: k has at most 11 bits, ln2HI 32
            lo = t * ln2LO[0];
        }
        x = hi - lo;
    } else if (hx < 0x3E300000) {
        return one + x;
    }

    const double t = x * x;
    const double c = x - t * (P1 + t * (P2 + t * (P3 + t * (P4 + t * P5))));
    if (k == 0) return one - ((x * c) / (c - 2.0) - x);
    const double y = one - ((lo - (x * c) / (2.0 - c)) - hi);
    // y is within [sqrt(2)/2, sqrt(2)], so for k >= -1021 the result is normal and
    // scaling by 2^k is exact: k is added to the exponent field.
    if (k >= -1021) return bits::scale_normal(y, k);
    // Deep in the subnormal range: scale to a normal number first, so that the final
    // multiplication is the only rounding.
    return bits::from_bits(bits::to_bits(y) + (static_cast<std::uint64_t>(k + 1000) << 52)) * twom1000;
}

}  // namespace quorlane::math
