// Reduction modulo pi/2: one subtraction of a stored multiple of pi/2 up to about
// 9pi/4, Cody and Waite's splitting in up to three passes below 2^20*pi/2, and the
// table of 2/pi beyond. Arguments near a multiple of pi/2 take the passes, which
// keep enough bits of pi/2 for the cancellation.

#include "math/bits.hpp"
#include "math/trig_kernels.hpp"

namespace quorlane::math {

namespace {
constexpr double toint = 1.5 / 0x1p-52;
constexpr double invpio2 = 6.36619772367581382433e-01;
constexpr double pio2_1 = 1.57079632673412561417e+00;
constexpr double pio2_1t = 6.07710050650619224932e-11;
constexpr double pio2_2 = 6.07710050630396597660e-11;
constexpr double pio2_2t = 2.02226624879595063154e-21;
constexpr double pio2_3 = 2.02226624871116645580e-21;
constexpr double pio2_3t = 8.47842766036889956997e-32;

// x - m*pi/2 by one subtraction of the stored multiple, m = +-1 ... +-4.
Reduction subtract(double x, int m) {
    const double head = m * pio2_1, tail = m * pio2_1t;
    const double z = x - head;
    const double y0 = z - tail;
    return {m, y0, (z - y0) - tail};
}

Reduction medium(double x, std::uint32_t ix) {
    const double fn = x * invpio2 + toint - toint;  // x/(pi/2) rounded to an integer
    const std::int32_t n = static_cast<std::int32_t>(fn);
    double r = x - fn * pio2_1;
    double w = fn * pio2_1t;  // first pass, good to 85 bits
    double y0 = r - w;
    const int ex = static_cast<int>(ix >> 20);
    int ey = static_cast<int>(bits::to_bits(y0) >> 52 & 0x7FF);
    if (ex - ey > 16) {  // second pass, good to 118 bits
        double t = r;
        w = fn * pio2_2;
        r = t - w;
        w = fn * pio2_2t - ((t - r) - w);
        y0 = r - w;
        ey = static_cast<int>(bits::to_bits(y0) >> 52 & 0x7FF);
        if (ex - ey > 49) {  // third pass, good to 151 bits: enough for every double
            t = r;
            w = fn * pio2_3;
            r = t - w;
            w = fn * pio2_3t - ((t - r) - w);
            y0 = r - w;
        }
    }
    return {n, y0, (r - y0) - w};
}
}  // namespace

Reduction rem_pio2(double x) {
    const std::uint64_t word = bits::to_bits(x);
    const bool sign = word >> 63;
    const std::uint32_t ix = static_cast<std::uint32_t>(word >> 32) & 0x7FFFFFFF;

    if (ix <= 0x400F6A7A) {                        // |x| up to about 5pi/4
        if ((ix & 0xFFFFF) == 0x921FB) return medium(x, ix);  // near pi/2 or pi
        if (ix <= 0x4002D97C) return subtract(x, sign ? -1 : 1);  // up to about 3pi/4
        return subtract(x, sign ? -2 : 2);
    }
    if (ix <= 0x401C463B) {      // up to about 9pi/4
        if (ix <= 0x4015FDBC) {  // up to about 7pi/4
            if (ix == 0x4012D97C) return medium(x, ix);  // near 3pi/2
            return subtract(x, sign ? -3 : 3);
        }
        if (ix == 0x401921FB) return medium(x, ix);  // near 2pi
        return subtract(x, sign ? -4 : 4);
    }
    if (ix < 0x413921FB) return medium(x, ix);  // |x| < 2^20*pi/2
    if (ix >= 0x7FF00000) {
        const double nan = x - x;
        return {0, nan, nan};
    }

    // |x| scaled to [2^23, 2^24), cut into three 24-bit chunks.
    double z = bits::from_bits((word & (~0ULL >> 12)) | static_cast<std::uint64_t>(0x3FF + 23) << 52);
    double tx[3];
    int i = 0;
    for (; i < 2; ++i) {
        tx[i] = static_cast<double>(static_cast<std::int32_t>(z));
        z = (z - tx[i]) * 0x1p24;
    }
    tx[i] = z;
    while (tx[i] == 0.0) --i;  // the first chunk is never zero
    const LargeReduction large =
        rem_pio2_large(std::span<const double>(tx, static_cast<std::size_t>(i + 1)),
                       static_cast<int>(ix >> 20) - (0x3FF + 23), 1);
    if (sign) return {-large.n, -large.y[0], -large.y[1]};
    return {large.n, large.y[0], large.y[1]};
}

}  // namespace quorlane::math
