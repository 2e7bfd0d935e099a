// x*y + z rounded once, in integer arithmetic: the operands as 64-bit mantissas and
// exponents, the exact 128-bit product, z aligned and added with a sticky bit, and a
// single conversion to binary64 that is the only rounding (results that are
// subnormal are pre-rounded so that the final scaling cannot round a second time).

#include <cfloat>
#include <cstdint>

#include "math/bits.hpp"
#include "math/fma_paths.hpp"
#include "math/portable.hpp"

namespace quorlane::math {

namespace {
// Exponent that normalisation gives infinities and NaNs; zeros get one more.
constexpr int ZEROINFNAN = 0x7FF - 0x3FF - 52 - 1;

struct Num {
    std::uint64_t m;  // top 10 bits and last bit clear
    int e;
    int sign;
};

Num normalize(double x) {
    std::uint64_t ix = bits::to_bits(x);
    int e = static_cast<int>(ix >> 52);
    const int sign = e & 0x800;
    e &= 0x7FF;
    if (!e) {  // subnormal or zero: scale into the normal range
        ix = bits::to_bits(x * 0x1p63);
        e = static_cast<int>(ix >> 52 & 0x7FF);
        e = e ? e - 63 : 0x800;
    }
    ix &= (1ULL << 52) - 1;
    ix |= 1ULL << 52;
    ix <<= 1;
    e -= 0x3FF + 52 + 1;
    return {ix, e, sign};
}

void mul(std::uint64_t* hi, std::uint64_t* lo, std::uint64_t x, std::uint64_t y) {
    const std::uint64_t xlo = static_cast<std::uint32_t>(x), xhi = x >> 32;
    const std::uint64_t ylo = static_cast<std::uint32_t>(y), yhi = y >> 32;
    const std::uint64_t t1 = xlo * ylo;
    const std::uint64_t t2 = xlo * yhi + xhi * ylo;  // no overflow: the mantissas have 54 bits
    const std::uint64_t t3 = xhi * yhi;
    *lo = t1 + (t2 << 32);
    *hi = t3 + (t2 >> 32) + (t1 > *lo);
}

int clz64(std::uint64_t x) { return __builtin_clzll(x); }
}  // namespace

double fma_soft(double x, double y, double z) {
    const Num nx = normalize(x), ny = normalize(y), nz = normalize(z);

    if (nx.e >= ZEROINFNAN || ny.e >= ZEROINFNAN) return x * y + z;
    if (nz.e >= ZEROINFNAN) {
        // z = +-0: the product rounded once, which keeps the sign of a product too
        // small to represent (x*y + z would turn -0 into +0 for z = +0).
        if (nz.e > ZEROINFNAN) return x * y;
        return z;  // infinite or NaN
    }

    std::uint64_t rhi, rlo, zhi, zlo;
    mul(&rhi, &rlo, nx.m, ny.m);  // the top 20 or 21 bits of rhi and the last 2 of rlo are 0

    // align: z <<= kz, r >>= kr with kz + kr = d, e = e + kr
    int e = nx.e + ny.e;
    int d = nz.e - e;
    if (d > 0) {
        if (d < 64) {
            zlo = nz.m << d;
            zhi = nz.m >> (64 - d);
        } else {
            zlo = 0;
            zhi = nz.m;
            e = nz.e - 64;
            d -= 64;
            if (d == 0) {
            } else if (d < 64) {
                rlo = rhi << (64 - d) | rlo >> d | ((rlo << (64 - d)) != 0);
                rhi = rhi >> d;
            } else {
                rlo = 1;
                rhi = 0;
            }
        }
    } else {
        zhi = 0;
        d = -d;
        if (d == 0)
            zlo = nz.m;
        else if (d < 64)
            zlo = nz.m >> d | ((nz.m << (64 - d)) != 0);
        else
            zlo = 1;
    }

    int sign = nx.sign ^ ny.sign;
    const bool samesign = !(sign ^ nz.sign);
    bool nonzero = true;
    if (samesign) {
        rlo += zlo;
        rhi += zhi + (rlo < zlo);
    } else {
        const std::uint64_t t = rlo;
        rlo -= zlo;
        rhi = rhi - zhi - (t < rlo);
        if (rhi >> 63) {
            rlo = -rlo;
            rhi = -rhi - (rlo != 0);
            sign = !sign;
        }
        nonzero = rhi != 0;
    }

    // rhi: the top 63 bits of the result, the last bit sticky
    if (nonzero) {
        e += 64;
        d = clz64(rhi) - 1;  // d > 0
        rhi = rhi << d | rlo >> (64 - d) | ((rlo << d) != 0);
    } else if (rlo) {
        d = clz64(rlo) - 1;
        if (d < 0)
            rhi = rlo >> 1 | (rlo & 1);
        else
            rhi = rlo << d;
    } else {
        return x * y + z;  // exact zero: the sign rules of addition apply
    }
    e -= d;

    std::int64_t i = static_cast<std::int64_t>(rhi);  // in [2^62, 2^63 - 1]
    if (sign) i = -i;
    double r = static_cast<double>(i);  // |r| in [2^62, 2^63]

    if (e < -1022 - 62) {  // subnormal before rounding
        if (e == -1022 - 63) {
            const double c = sign ? -0x1p63 : 0x1p63;
            if (r == c) return sign ? -DBL_MIN : DBL_MIN;  // rounds up to the smallest normal
            // Scaling drops one bit: add another top bit so that the conversion,
            // if inexact, is the only rounding.
            if (rhi << 53) {
                i = static_cast<std::int64_t>(rhi >> 1 | (rhi & 1) | 1ULL << 62);
                if (sign) i = -i;
                r = static_cast<double>(i);
                r = 2 * r - c;  // remove the top bit
            }
        } else {
            // round only once, at the conversion
            d = 10;
            i = static_cast<std::int64_t>((rhi >> d | ((rhi << (64 - d)) != 0)) << d);
            if (sign) i = -i;
            r = static_cast<double>(i);
        }
    }
    return scalbn(r, e);
}

}  // namespace quorlane::math
