// x^y = 2^(y * log2|x|): log2|x| in extended precision (t1 + t2), the product split
// at y's low word, then 2^z with the reduction of exp. The special cases come first,
// in the order that gives C99's values (1 for x^0 and 1^y even with NaN).

#include <cmath>

#include "math/bits.hpp"
#include "math/exp_constants.hpp"
#include "math/portable.hpp"

namespace quorlane::math {

namespace {
using detail::huge, detail::P1, detail::P2, detail::P3, detail::P4, detail::P5;
// The two centres for the reduced |x|. dp_h[k] + dp_l[k] is log2(bp[k]) in two parts, so all three
// arrays must change together: log2(1.5) = 0.5849624872... + 0.0000000135...
constexpr double bp[] = {1.0, 1.5};
constexpr double dp_h[] = {0.0, 5.84962487220764160156e-01};
constexpr double dp_l[] = {0.0, 1.35003920212974897128e-08};
constexpr double two53 = 9007199254740992.0;
// Its square, 1e-600, lies below the smallest subnormal and rounds to zero. In s * tiny * tiny the
// sign is applied first, so an odd power of a negative x gives -0.
constexpr double tiny = 1.0e-300;
// With s = (x-b)/(x+b), ln(x/b) = (2/3)*s*(3 + s^2 + (3/5)s^4 + (3/7)s^6 + ...); L1, L2, L3 sit
// next to 3/5, 3/7, 3/9.
constexpr double L1 = 5.99999999999994648725e-01;
constexpr double L2 = 4.28571428578550184252e-01;
constexpr double L3 = 3.33333329818377432918e-01;
constexpr double L4 = 2.72728123808534006489e-01;
constexpr double L5 = 2.30660745775561754067e-01;
constexpr double L6 = 2.06975017800338417784e-01;
constexpr double lg2 = 6.93147180559945286227e-01;
constexpr double lg2_h = 6.93147182464599609375e-01;
constexpr double lg2_l = -1.90465429995776804525e-09;
// Distance below 1024 at which 2^z already rounds to infinity, 2^-54/ln 2.
constexpr double ovt = 8.0085662595372944372e-017;
// 2/(3 ln 2), also held as cp_h + cp_l; cp_h is short enough for its product with a
// cleared-low-word p_h to be exact.
constexpr double cp = 9.61796693925975554329e-01;
constexpr double cp_h = 9.61796700954437255859e-01;
constexpr double cp_l = -7.02846165095275826516e-09;
constexpr double ivln2 = 1.44269504088896338700e+00;
constexpr double ivln2_h = 1.44269502162933349609e+00;
constexpr double ivln2_l = 1.92596299112661746887e-08;

// Parity of y as an integer, wanted only for x < 0.
enum YKind { not_integer = 0, odd_integer = 1, even_integer = 2 };

// Takes the high word of |y| with the sign removed. For y = 3, iy is 0x40080000 and k is 1;
// shifting by 19 gives 0x801, which is odd, so the result is 2 - 1 = odd_integer.
YKind classify(std::int32_t iy, std::uint32_t ly) {
    if (iy >= 0x43400000) return even_integer;  // |y| >= 2^53
    if (iy < 0x3FF00000) return not_integer;     // |y| < 1
    const int k = (iy >> 20) - 0x3FF;            // exponent
    // The units bit lies in the low word. Shifting the 52 - k fraction bits out and back restores
    // ly only if they were all zero; k is 21 to 52 here, so the shift stays within 0 to 31.
    if (k > 20) {
        const std::uint32_t j = ly >> (52 - k);
        if ((j << (52 - k)) == ly) return static_cast<YKind>(2 - (j & 1));
    } else if (ly == 0) {
        const std::uint32_t j = static_cast<std::uint32_t>(iy) >> (20 - k);
        if ((j << (20 - k)) == static_cast<std::uint32_t>(iy)) return static_cast<YKind>(2 - (j & 1));
    }
    return not_integer;
}
}  // namespace

double pow(double x, double y) {
    const std::int32_t hx = static_cast<std::int32_t>(bits::high_word(x));
    const std::uint32_t lx = bits::low_word(x);
    const std::int32_t hy = static_cast<std::int32_t>(bits::high_word(y));
    const std::uint32_t ly = bits::low_word(y);
    std::int32_t ix = hx & 0x7FFFFFFF;
    const std::int32_t iy = hy & 0x7FFFFFFF;

    if ((static_cast<std::uint32_t>(iy) | ly) == 0) return 1.0;  // x^0 = 1, even for NaN x
    if (hx == 0x3FF00000 && lx == 0) return 1.0;                 // 1^y = 1, even for NaN y
    // Past this point neither argument is NaN, which the comparisons of high words below rely on.
    if (ix > 0x7FF00000 || (ix == 0x7FF00000 && lx != 0) || iy > 0x7FF00000 || (iy == 0x7FF00000 && ly != 0))
        return x + y;

    const YKind yisint = hx < 0 ? classify(iy, ly) : not_integer;

    if (ly == 0) {
        if (iy == 0x7FF00000) {  // y = +-inf
            if (((ix - 0x3FF00000) | static_cast<std::int32_t>(lx)) == 0) return 1.0;  // (-1)^+-inf
            if (ix >= 0x3FF00000) return hy >= 0 ? y : 0.0;
            return hy >= 0 ? 0.0 : -y;
        }
        if (iy == 0x3FF00000) {  // y = +-1
            if (hy >= 0) return x;
            return 1 / x;
        }
        if (hy == 0x40000000) return x * x;  // y = 2
        // Negative high words are kept out because sqrt(-0) is -0 while (-0)^0.5 must be +0, and
        // (-inf)^0.5 must be +inf.
        if (hy == 0x3FE00000 && hx >= 0) return std::sqrt(x);  // y = 0.5, x >= +0
    }

    double ax = std::fabs(x);
    // Zero and infinity must leave here, since the logarithm below assumes a finite nonzero x. For
    // (-0)^-3, z goes from 0 to 1/0 = +inf and is then negated because 3 is odd.
    if (lx == 0 && (ix == 0x7FF00000 || ix == 0 || ix == 0x3FF00000)) {  // x = +-0, +-inf, +-1
        double z = ax;
        if (hy < 0) z = 1.0 / z;
        if (hx < 0) {
            if (((ix - 0x3FF00000) | yisint) == 0)
                z = (z - z) / (z - z);  // (-1)^non-integer
            else if (yisint == odd_integer)
                z = -z;
        }
        return z;
    }

    double s = 1.0;  // sign of the result
    if (hx < 0) {
        // 0/0 gives the NaN for a negative finite base with a non-integer exponent.
        if (yisint == not_integer) return (x - x) / (x - x);
        if (yisint == odd_integer) s = -1.0;
    }

    double t1, t2;
    if (iy > 0x41E00000) {  // |y| > 2^31
        if (iy > 0x43F00000) {  // |y| > 2^64: overflow or underflow whatever s
            if (ix <= 0x3FEFFFFF) return hy < 0 ? huge * huge : tiny * tiny;
            if (ix >= 0x3FF00000) return hy > 0 ? huge * huge : tiny * tiny;
        }
        // Below 1 - 2^-21 the exponent |y*log2(x)| exceeds 2^31 * 2^-21 * 1.4427, about 1477,
        // beyond both the 1024 and the 1075 limit.
        if (ix < 0x3FEFFFFF) return hy < 0 ? s * huge * huge : s * tiny * tiny;
        if (ix > 0x3FF00000) return hy > 0 ? s * huge * huge : s * tiny * tiny;
        // |1 - x| <= 2^-20: log(x) from its series x - x^2/2 + x^3/3 - x^4/4.
        const double t = ax - 1.0;
        const double w = (t * t) * (0.5 - t * (0.3333333333333333333333 - t * 0.25));
        const double u = ivln2_h * t;
        const double v = t * ivln2_l - w * ivln2;
        // t1 keeps only a high word so that its later product with y1 is exact; t2 collects what
        // the clearing dropped.
        t1 = bits::clear_low_word(u + v);
        t2 = v - (t1 - u);
    } else {
        int n = 0;
        if (ix < 0x00100000) {  // subnormal x
            // Scaling makes the exponent field meaningful, and n takes the 53 back.
            ax *= two53;
            n -= 53;
            ix = static_cast<std::int32_t>(bits::high_word(ax));
        }
        n += (ix >> 20) - 0x3FF;
        const std::int32_t j = ix & 0x000FFFFF;
        int k;
        ix = j | 0x3FF00000;
        // Brings ax near bp[k] so that ss stays small. For x = 3, j = 0x80000 picks k = 1 with n =
        // 1 and ax = 1.5; for x = 1.9, n becomes 1 and ax = 0.95.
        if (j <= 0x3988E) {  // |x| < sqrt(3/2)
            k = 0;
        } else if (j < 0xBB67A) {  // |x| < sqrt(3)
            k = 1;
        } else {
            k = 0;
            n += 1;
            ix -= 0x00100000;
        }
        ax = bits::with_high_word(ax, static_cast<std::uint32_t>(ix));

        // ss = s_h + s_l = (x - 1)/(x + 1) or (x - 1.5)/(x + 1.5)
        double u = ax - bp[k];
        double v = 1.0 / (ax + bp[k]);
        const double ss = u * v;
        const double s_h = bits::clear_low_word(ss);
        // Halving the fraction field fits the sum's larger exponent. For ax = 1.5 and k = 1 the
        // word becomes 0x3FFC0000 + 0x80000 + 0x40000 = 0x40080000, which is 3.0.
        double t_h = bits::from_words(
            static_cast<std::uint32_t>(((ix >> 1) | 0x20000000) + 0x00080000 + (k << 18)), 0);  // ax + bp[k], head
        double t_l = ax - (t_h - bp[k]);
        const double s_l = v * ((u - s_h * t_h) - s_h * t_l);
        // log(ax)
        double s2 = ss * ss;
        double r = s2 * s2 * (L1 + s2 * (L2 + s2 * (L3 + s2 * (L4 + s2 * (L5 + s2 * L6)))));
        // Adds ss^2 - s_h^2, because s2 is next replaced by the exact square of s_h.
        r += s_l * (s_h + ss);
        s2 = s_h * s_h;
        t_h = bits::clear_low_word(3.0 + s2 + r);
        t_l = r - ((t_h - 3.0) - s2);
        // u + v = ss*(1 + ...)
        u = s_h * t_h;
        v = s_l * t_h + t_l * ss;
        // 2/(3*log2)*(ss + ...)
        const double p_h = bits::clear_low_word(u + v);
        const double p_l = v - (p_h - u);
        const double z_h = cp_h * p_h;
        const double z_l = cp_l * p_h + p_l * cp + dp_l[k];
        // log2(ax) = (ss + ...)*2/(3*log2) = n + dp_h + z_h + z_l
        const double t = n;
        t1 = bits::clear_low_word(((z_h + z_l) + dp_h[k]) + t);
        // Subtracting in the reverse order of the sum, largest term first, recovers the part of
        // log2(ax) that t1 lost.
        t2 = z_l - (((t1 - t) - dp_h[k]) - z_h);
    }

    // (y1 + y2)*(t1 + t2) with y1 the head of y
    const double y1 = bits::clear_low_word(y);
    const double p_l = (y - y1) * t1 + y * t2;
    double p_h = y1 * t1;
    double z = p_l + p_h;
    std::int32_t j = static_cast<std::int32_t>(bits::high_word(z));
    const std::int32_t i = static_cast<std::int32_t>(bits::low_word(z));
    if (j >= 0x40900000) {  // z >= 1024
        if (((j - 0x40900000) | i) != 0) return s * huge * huge;
        // z is exactly 1024 here but may have been rounded up; p_l against z - p_h tells on which
        // side the unrounded sum lies.
        if (p_l + ovt > z - p_h) return s * huge * huge;
    } else if ((j & 0x7FFFFFFF) >= 0x4090CC00) {  // z <= -1075
        if (((static_cast<std::uint32_t>(j) - 0xC090CC00u) | static_cast<std::uint32_t>(i)) != 0)
            return s * tiny * tiny;
        if (p_l <= z - p_h) return s * tiny * tiny;
    }

    // 2^(p_h + p_l)
    const std::int32_t abs_j = j & 0x7FFFFFFF;
    int k = (abs_j >> 20) - 0x3FF;
    std::int32_t n = 0;
    // Half a unit is added in the high word and the fraction cut off. For z = 3.75, 0x400E0000 +
    // 0x40000 is 4.5, so t = 4, n = 4 and -0.25 remains.
    if (abs_j > 0x3FE00000) {  // |z| > 0.5: n = [z + 0.5]
        n = j + (0x00100000 >> (k + 1));
        k = ((n & 0x7FFFFFFF) >> 20) - 0x3FF;  // new k for n
        const double t = bits::from_words(static_cast<std::uint32_t>(n & ~(0x000FFFFF >> k)), 0);
        n = ((n & 0x000FFFFF) | 0x00100000) >> (20 - k);
        if (j < 0) n = -n;
        p_h -= t;
    }
    double t = bits::clear_low_word(p_l + p_h);
    const double u = t * lg2_h;
    const double v = (p_l - (t - p_h)) * lg2 + t * lg2_l;
    z = u + v;
    const double w = v - (z - u);
    t = z * z;
    t1 = z - t * (P1 + t * (P2 + t * (P3 + t * (P4 + t * P5))));
    // The rational form of e^z; the rounding tail w enters to first order as w + z*w.
    const double r = (z * t1) / (t1 - 2.0) - (w + z * w);
    z = 1.0 - (r - z);
    j = static_cast<std::int32_t>(bits::high_word(z));
    j += static_cast<std::int32_t>(static_cast<std::uint32_t>(n) << 20);
    // With z near 1 and n = -1030 the field would be 1023 - 1030 = -7, which no normal number has,
    // so scalbn does the rounding.
    if ((j >> 20) <= 0)  // subnormal result
        z = scalbn(z, n);
    else  // n added to the exponent field
        z = bits::scale_normal(z, n);
    return s * z;
}

}  // namespace quorlane::math
