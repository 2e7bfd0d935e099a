// x * 2^n. Large |n| is applied in steps; the step towards the subnormal range
// stops 53 exponents short so that only the last multiplication rounds.

#include "math/bits.hpp"
#include "math/portable.hpp"

namespace quorlane::math {

namespace {
constexpr double two1023 = 0x1p1023;
constexpr double two_m969 = 0x1p-1022 * 0x1p53;
}  // namespace

double scalbn(double x, int n) {
    double y = x;
    if (n > 1023) {
        y *= two1023;
        n -= 1023;
        if (n > 1023) {
            y *= two1023;
            n -= 1023;
            if (n > 1023) n = 1023;
        }
    } else if (n < -1022) {
        y *= two_m969;
        n += 1022 - 53;
        if (n < -1022) {
            y *= two_m969;
            n += 1022 - 53;
            if (n < -1022) n = -1022;
        }
    }
    return y * bits::from_bits(static_cast<std::uint64_t>(0x3FF + n) << 52);
}

}  // namespace quorlane::math
