// Cube root, correctly rounded (to nearest, ties to even; no cube root of a double
// lies exactly halfway between two doubles, so ties never arise).
//
// x = +-z * 2^(3q) with z in [1, 8). A cubic polynomial gives cbrt of the mantissa to
// about 14 bits, a factor 2^(r/3) accounts for the exponent's residue, and one Newton
// step brings cbrt(z) to about 27 bits. The residual z - y^3 is then formed almost
// exactly with fused multiply-adds, and the correction y*t*(1/3 - t/9) with
// t = (z - y^3)/y^3 leaves an error below 2^-76. The rounding of y + correction is
// then certain unless it lies within 2^-70 of a midpoint between two doubles; those
// rare cases are decided exactly by comparing z with the cube of the midpoint in
// integer arithmetic.

#include <bit>
#include <cmath>
#include <cstdint>

#include "math/bits.hpp"
#include "math/portable.hpp"

namespace quorlane::math {

namespace {
constexpr double escale[3] = {1.0, 0x1.428a2f98d728bp+0, 0x1.965fea53d6e3dp+0};  // 2^(r/3)
// c0 + c1*m + c2*m^2 + c3*m^3 approximates m^(1/3) on [1, 2]
constexpr double c[4] = {0x1.1b0babccfef9cp-1, 0x1.2c9a3e94d1da5p-1, -0x1.4dc30b1a1ddbap-3, 0x1.7a8d3e4ec9b07p-6};

using u128 = unsigned __int128;

// A 192-bit number as a high 128-bit part and a low 64-bit part.
struct Wide {
    u128 hi;
    std::uint64_t lo;
};

bool less(const Wide& a, const Wide& b) { return a.hi < b.hi || (a.hi == b.hi && a.lo < b.lo); }

Wide cube(std::uint64_t m) {  // m < 2^56
    const u128 sq = static_cast<u128>(m) * m;
    const u128 p0 = static_cast<u128>(static_cast<std::uint64_t>(sq)) * m;
    const u128 p1 = static_cast<u128>(static_cast<std::uint64_t>(sq >> 64)) * m;
    return {p1 + (p0 >> 64), static_cast<std::uint64_t>(p0)};
}

// v * 2^54 as an integer, for v in [0.5, 4] (exact: v has at most 53 bits).
std::uint64_t scaled(double v) { return static_cast<std::uint64_t>(v * 0x1p54); }

// The double nearest to cbrt(z), z in [1, 8), given a candidate t that is correct or
// one unit away: z is compared with the cubes of the midpoints around t.
double decide(double z, double t) {
    // z * 2^162 = (z * 2^52) * 2^110, and the midpoints m * 2^-54 cube to m^3 * 2^-162.
    const std::uint64_t zi = static_cast<std::uint64_t>(z * 0x1p52);
    const Wide z_scaled{static_cast<u128>(zi) << 46, 0};
    const double up = std::nextafter(t, 4.0), down = std::nextafter(t, 0.0);
    const std::uint64_t mid_up = (scaled(t) + scaled(up)) / 2;
    const std::uint64_t mid_down = (scaled(down) + scaled(t)) / 2;
    if (less(cube(mid_up), z_scaled)) return up;
    if (less(z_scaled, cube(mid_down))) return down;
    return t;
}
}  // namespace

double cbrt(double x) {
    const std::uint64_t word = bits::to_bits(x);
    int e = static_cast<int>(word >> 52 & 0x7FF);
    std::uint64_t m = word & ((1ULL << 52) - 1);
    if (e == 0x7FF || (e == 0 && m == 0)) return x + x;  // +-inf, NaN, +-0
    if (e == 0) {                                        // subnormal: normalise the mantissa
        const int shift = std::countl_zero(m) - 11;
        m = (m << shift) & ((1ULL << 52) - 1);
        e = 1 - shift;
    }
    // Biased by 3072 so that the division by 3 works on a positive number.
    const int biased = e - 1023 + 3072;
    const int r = biased % 3;
    const int q = biased / 3 - 1024;

    const double mant = bits::from_bits(m | 0x3FF0000000000000ULL);  // in [1, 2)
    const double z = mant * static_cast<double>(1 << r);  // in [1, 8), exact

    double y = (c[0] + mant * (c[1] + mant * (c[2] + mant * c[3]))) * escale[r];
    const double y2 = y * y;
    y = y - (y2 * y - z) / (3 * y2);

    // z - y^3 with y^3 = (h + l)*y, h + l = y^2 exactly and h*y = hy + hyl exactly
    const double h = y * y;
    const double l = fma(y, y, -h);
    const double hy = h * y;
    const double hyl = fma(h, y, -hy);
    const double res = ((z - hy) - hyl) - l * y;  // z - hy is exact: hy is close to z
    const double t = res / hy;
    const double d = y * t * (1.0 / 3 - t * (1.0 / 9));

    double hi = y + d;
    const double lo = (y - hi) + d;
    if (hi == 2.0 || std::fabs(std::fabs(lo) - 0x1p-53) < 0x1p-70) hi = decide(z, hi);

    const double scale = bits::from_bits(static_cast<std::uint64_t>(0x3FF + q) << 52);
    const double result = hi * scale;
    return word >> 63 ? -result : result;
}

}  // namespace quorlane::math
