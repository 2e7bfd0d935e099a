// The lane forms of tan, asin, acos, atan, atan2, sinh, cosh, tanh, exp2, expm1, log10,
// log1p, cbrt and hypot, included after math/lane_kernels.hpp by the same units and
// under the same conventions; a unit also defines lane_sqrt(D), the correctly rounded
// square root of each lane, before including. Each kernel follows its scalar routine
// (math/<name>.cpp) operation for operation on the common paths, computes every path a
// lane may take and picks per lane, and marks in `slow` the lanes the scalar routine
// settles otherwise.

inline D abs_lanes(D x) { return from_bits(bits_of(x) & 0x7FFFFFFFFFFFFFFF); }
// The minus flips the sign bit of a chosen lane, so a zero there becomes -0; the odd functions
// below rely on this to give a result the sign of x.
inline D negate_if(L negative, D v) { return negative ? -v : v; }

// e^x - 1 (math/expm1.cpp). Slow: NaN, infinities, x <= -56 ln 2 (the result -1) and
// arguments near overflow.
inline D expm1_lanes(D x, L& slow) {
    constexpr double Q1 = -3.33333333333331316428e-02, Q2 = 1.58730158725481460165e-03,
                     Q3 = -7.93650757867487942473e-05, Q4 = 4.00821782732936239552e-06,
                     Q5 = -2.01099218183624371326e-07;
    const L b = bits_of(x);
    const L hx = high_abs(b);
    const L negative = b < 0;
    slow = (hx >= 0x4043687A) & (negative | (hx >= 0x40862E42));
    // Slow lanes compute on 0 and their result means nothing; the caller must replace it. Since
    // slow is assigned above, not or-ed, marks the caller already holds in that variable are lost.
    const D xs = slow ? splat(0.0) : x;
    const auto [k, hi, lo, r, reduce] = reduce_ln2_lanes(xs, hx, negative);
    // c is the part of lo lost when r = hi - lo was rounded; line by line it is folded into e
    // below.
    const D c = reduce ? (hi - r) - lo : splat(0.0);

    const D hfx = 0.5 * r;
    const D hxs = r * hfx;
    const D r1 = 1.0 + hxs * (Q1 + hxs * (Q2 + hxs * (Q3 + hxs * (Q4 + hxs * Q5))));
    const D t = 3.0 - r1 * hfx;
    D e = hxs * ((r1 - t) / (6.0 - r * t));
    // Must come before e is redefined: this form uses e without the correction c.
    const D k_zero = r - (r * e - hxs);
    // From here e^r - 1 = r - e, and each case rebuilds 2^k * (1 + r - e) - 1 from it. For k = -1
    // that is 0.5 * (r - e) - 0.5, for k = 1 it is 1 + 2 * (r - e).
    e = r * (e - c) - c;
    e -= hxs;
    const D k_minus_one = 0.5 * (r - e) - 0.5;
    const D k_one = r < -0.25 ? -2.0 * (e - (r + 0.5)) : 1.0 + 2.0 * (r - e);
    // k = 1024 would put 0x7FF in the exponent field of twopk, which is infinity and not 2^1024.
    slow |= k > 1023;
    const D twopk = from_bits((k + 0x3FF) << 52);
    const D twomk = from_bits((0x3FF - k) << 52);
    // Three groupings of one value, differing in where the 1 is taken off so that it is not
    // rounded away. With k = 3 and r - e = 0, below_20 is (1 - 0.125) * 8 = 7. From k = 20 on,
    // 2^-k is small and joins e first; past 56 the final -1 is too small to matter.
    const D wide = (r - e + 1.0) * twopk - 1.0;
    const D below_20 = (r - e + (1.0 - twomk)) * twopk;
    const D above_20 = (r - (e + twomk) + 1.0) * twopk;
    const D scaled = (k < 0) | (k > 56) ? wide : k < 20 ? below_20 : above_20;
    const D y = k == 0 ? k_zero : k == -1 ? k_minus_one : k == 1 ? k_one : scaled;
    return hx < 0x3C900000 ? x : y;  // |x| < 2^-54 gives x
}

// exp_inner (math/exp_inner.cpp) for ln 2 <= x < 709.09; k = 1024 is marked slow.
inline D exp_inner_lanes(D x, L& slow) {
    constexpr double ln2hi = 6.93147180369123816490e-01, ln2lo = 1.90821492927058770002e-10;
    constexpr double invln2 = 1.44269504088896338700e+00;
    constexpr double P1 = 1.66666666666666019037e-01, P2 = -2.77777777770155933842e-03,
                     P3 = 6.61375632143793436117e-05, P4 = -1.65339022054652515390e-06,
                     P5 = 4.13813679705723846039e-08;
    const L hx = high_abs(bits_of(x));
    // Adding 0.5 and truncating rounds to nearest only because x is positive: x = 2 gives 2.885 +
    // 0.5, so k = 3 and r is about -0.079. Below about 1.5 ln 2, k is 1 directly.
    const L k = hx >= 0x3FF0A2B2 ? truncate(invln2 * x + 0.5) : L{} + 1;
    const D t = to_double(k);
    const D hi = x - t * ln2hi;
    const D lo = t * ln2lo;
    const D r = hi - lo;
    const D xx = r * r;
    const D c = r - xx * (P1 + xx * (P2 + xx * (P3 + xx * (P4 + xx * P5))));
    const D y = 1.0 + (((r * c) / (2.0 - c) - lo) + hi);
    // Marks are added to slow, so the caller must have set it beforehand.
    slow |= k > 1023;
    return y * from_bits((k + 0x3FF) << 52);
}

// With t = e^|x| - 1, e^|x| - e^-|x| equals t + t / (t + 1), which is also 2t - t*t / (t + 1); the
// second grouping serves |x| < 1. h supplies both the half and the sign of x.
inline D sinh_lanes(D x, L& slow) {
    const L b = bits_of(x);
    const D h = b < 0 ? splat(-0.5) : splat(0.5);
    const L w = high_abs(b);
    slow = w >= 0x40862E42;
    L overflow;
    // expm1_lanes overwrites its mask, and the lanes already slow are fed 0 here and come back
    // unmarked. A separate mask, or-ed in afterwards, keeps the earlier marks.
    const D t = expm1_lanes(slow ? splat(0.0) : abs_lanes(x), overflow);
    slow |= overflow;
    const D below_1 = h * (2.0 * t - t * t / (t + 1.0));
    const D above_1 = h * (t + t / (t + 1.0));
    // 0x3FF00000 - (26 << 20) is the high word of 2^-26; below it sinh x rounds to x, and
    // returning x also keeps -0.
    return w < 0x3FF00000 ? (w < 0x3FF00000 - (26 << 20) ? x : below_1) : above_1;
}

inline bool any_lane(L mask) {
    bool any = false;
    for (int lane = 0; lane < N; ++lane) any |= mask[lane] != 0;
    return any;
}

inline D cosh_lanes(D x, L& slow) {
    const D ax = abs_lanes(x);
    const L w = high_abs(bits_of(x));
    slow = w >= 0x40862E42;
    // The limit is about ln 2, the lowest argument exp_inner_lanes accepts. Below it, with t =
    // e^|x| - 1, cosh is 1 + t*t / (2 * (1 + t)), which adds a small term to 1.
    const L small = w < 0x3FE62E42;
    // Each formula only where some lane needs it: both cost a division or more.
    D near = splat(1.0), far = splat(1.0);
    if (any_lane(small)) {
        L unused;
        const D t = expm1_lanes(small ? ax : splat(0.0), unused);  // never slow there
        near = 1.0 + t * t / (2.0 * (1.0 + t));
    }
    if (any_lane(~small & ~slow)) {
        // Lanes that don't need this path get 1.0, which is in range and gives k = 1, so no small
        // lane is marked slow by accident. Marks set earlier survive because the callee only adds
        // to them.
        const D e = exp_inner_lanes(small | slow ? splat(1.0) : ax, slow);
        far = 0.5 * (e + 1.0 / e);
    }
    return small ? (w < 0x3FF00000 - (26 << 20) ? splat(1.0) : near) : far;
}

inline D tanh_lanes(D x, L& slow) {
    const L b = bits_of(x);
    const D ax = abs_lanes(x);
    const L w = high_abs(b);
    slow = w >= 0x7FF00000;
    // These masks overlap, so the selections below must test them from the largest range down. The
    // limits are 20, about ln(3)/2 = 0.549, about ln(5/3)/2 = 0.255 and the smallest normal
    // number.
    const L big = w > 0x3FE193EA, saturated = w > 0x40340000, middle = w > 0x3FD058AE, normal = w >= 0x00100000;
    L unused;  // never slow for |2x| <= 40
    // For t = e^(2|x|) - 1, tanh |x| is t / (t + 2), or 1 - 2 / (t + 2) when t is large. The
    // lowest range uses t = e^(-2|x|) - 1 and so needs -t. Saturated and subnormal lanes get a
    // harmless 1.0, as they don't use t.
    const D t = expm1_lanes(saturated | ~normal ? splat(1.0) : middle ? 2.0 * ax : -2.0 * ax, unused);
    const D y = saturated ? splat(1.0)
                : big     ? 1.0 - 2.0 / (t + 2.0)
                : middle  ? t / (t + 2.0)
                : normal  ? -t / (t + 2.0)
                          : ax;
    return negate_if(b < 0, y);
}

// 2^x (math/exp2.cpp) for 2^-54 <= |x| < 1022; below, 1 + x.
inline D exp2_lanes(D x, L& slow) {
    // Near 1.5 * 2^44 neighbouring doubles are 1/256 apart, so adding redux rounds x to that grid.
    constexpr double redux = 0x1.8p52 / 256;
    constexpr double E1 = 0x1.62e42fefa39efp-1, E2 = 0x1.ebfbdff82c575p-3, E3 = 0x1.c6b08d704a0a6p-5,
                     E4 = 0x1.3b2ab88f70400p-7, E5 = 0x1.5d88003875c74p-10;
    const L ix = high_abs(bits_of(x));
    slow = ix >= 0x408FF000;
    const L tiny = ix < 0x3C900000;
    const D xs = slow | tiny ? splat(0.0) : x;
    D u = xs + redux;
    // The low word of u holds x rounded to a multiple of 1/256, times 256.
    const L i0 = ((bits_of(u) & 0xFFFFFFFF) + 128) & 0xFFFFFFFF;
    // The shifts by 32 extend the sign of the 32-bit value so that negative x gives negative k.
    // For x = -1.3 the rounded count is -333; adding 128 gives -205, so k = -1 and the table index
    // is 51, standing for (51 - 128) / 256. Together they make -333/256, and z is about 0.0008.
    const L k = (((i0 & 0xFFFFFF00) << 32) >> 32) >> 8;
    // Doubled because the table holds two numbers per index: the factor t and the correction eps
    // taken from z before the polynomial.
    const L index = (i0 & 255) * 2;
    u -= redux;
    D z = xs - u;
    D t, eps;
    for (int lane = 0; lane < N; ++lane) {
        t[lane] = detail::exp2_table[index[lane]];
        eps[lane] = detail::exp2_table[index[lane] + 1];
    }
    z -= eps;
    const D r = t + t * z * (E1 + z * (E2 + z * (E3 + z * (E4 + z * E5))));
    return tiny ? 1.0 + x : r * from_bits((k + 0x3FF) << 52);
}

inline D log10_lanes(D x, L& slow) {
    constexpr double ivln10hi = 4.34294481878168880939e-01, ivln10lo = 2.50829467116452752298e-11;
    constexpr double log10_2hi = 3.01029995663611771306e-01, log10_2lo = 3.69423907715893078616e-13;
    const LaneLogParts p = log_parts_lanes(x, slow);
    D val_hi = p.hi * ivln10hi;
    const D y = p.k * log10_2hi;
    D val_lo = p.k * log10_2lo + (p.lo + p.hi) * ivln10lo + p.lo * ivln10hi;
    // (y - w) + val_hi recovers what rounding lost in w. This needs y to be the larger term or
    // zero: for k other than 0, |y| is at least 0.30 while |val_hi| stays near 0.15 or below, and
    // for k = 0 nothing is lost.
    const D w = y + val_hi;
    val_lo += (y - w) + val_hi;
    val_hi = w;
    return val_lo + val_hi;
}

inline D log1p_lanes(D x, L& slow) {
    constexpr double ln2_hi = 6.93147180369123816490e-01, ln2_lo = 1.90821492927058770002e-10;
    const L b = bits_of(x);
    // Kept as an unsigned 32-bit value, so negative x compares above all positive x. That lets hx
    // <= 0xBFD2BEC4 accept both small positive x and x down to about -0.293.
    const L hx = (b >> 32) & 0xFFFFFFFF;
    const L below = (hx < 0x3FDA827A) | (b < 0);  // 1 + x < sqrt(2)
    slow = below ? hx >= 0xBFF00000 : hx >= 0x7FF00000;
    const L tiny = below & ((hx & 0x7FFFFFFF) < 0x3CA00000);
    const L direct = below & (hx <= 0xBFD2BEC4);  // sqrt(2)/2 <= 1 + x: f = x
    const D xs = slow ? splat(0.0) : x;
    const D u = 1.0 + xs;
    // The offset makes the exponent field step up at sqrt(2) instead of at 2. For x = 2, u = 3 has
    // high word 0x40080000; the sum is 0x40115F62, so ku = 2, and the rebuilt high word 0x3FE80000
    // gives 0.75, so fu = -0.25.
    L hu = ((bits_of(u) >> 32) & 0xFFFFFFFF) + (0x3FF00000 - 0x3FE6A09E);
    const L ku = (hu >> 20) - 0x3FF;
    // The rounding error of u = 1 + x, found by subtracting the larger operand first. Divided by u
    // it becomes the first-order change in log(u).
    const D cu = ku >= 2 ? 1.0 - (u - xs) : xs - (u - 1.0);
    const D cc = ku < 54 ? cu / u : splat(0.0);
    hu = (hu & 0x000FFFFF) + 0x3FE6A09E;
    const D fu = from_bits((hu << 32) | (bits_of(u) & 0xFFFFFFFF)) - 1.0;
    const D f = direct ? xs : fu, c = direct ? splat(0.0) : cc;
    const D dk = to_double(direct ? L{} : ku);
    const D hfsq = 0.5 * f * f;
    const D s = f / (2.0 + f);
    const D R = log_series_lanes(s);
    // The large term dk * ln2_hi goes in last, after the small corrections; regrouping this sum
    // would change the rounding.
    const D y = s * (hfsq + R) + (dk * ln2_lo + c) - hfsq + f + dk * ln2_hi;
    return tiny ? x : y;
}

// tan(x + y) or -1/tan(x + y) (math/tan_kernel.cpp); odd is a lane mask.
inline D tan_kernel_lanes(D x, D y, L odd) {
    constexpr double T0 = 3.33333333333334091986e-01, T1 = 1.33333333333201242699e-01,
                     T2 = 5.39682539762260521377e-02, T3 = 2.18694882948595424599e-02,
                     T4 = 8.86323982359930005737e-03, T5 = 3.59207910759131235356e-03,
                     T6 = 1.45620945432529025516e-03, T7 = 5.88041240820264096874e-04,
                     T8 = 2.46463134818469906812e-04, T9 = 7.81794442939557092300e-05,
                     T10 = 7.14072491382608190305e-05, T11 = -1.85586374855275456654e-05,
                     T12 = 2.59073051863633712884e-05;
    constexpr double pio4 = 7.85398163397448278999e-01, pio4lo = 3.06161699786838301793e-17;
    // The shift keeps the sign, so hx < 0 tests the sign of x.
    const L hx = bits_of(x) >> 32;
    const L big = (hx & 0x7FFFFFFF) >= 0x3FE59428;
    const L sign = big & (hx < 0);
    const D xb = negate_if(sign, x), yb = negate_if(sign, y);
    // From about 0.674 up, the polynomial works on pi/4 - |x|, which is small. With T the tangent
    // of that, tan |x| is (1 - T) / (1 + T) and -1/tan |x| is (T + 1) / (T - 1); `reflected`
    // covers both, with sb as 1 or -1.
    const D xr = big ? (pio4 - xb) + (pio4lo - yb) : x;
    const D yr = big ? splat(0.0) : y;
    const D z = xr * xr;
    const D w = z * z;
    D r = T1 + w * (T3 + w * (T5 + w * (T7 + w * (T9 + w * T11))));
    const D v = z * (T2 + w * (T4 + w * (T6 + w * (T8 + w * (T10 + w * T12)))));
    const D s = z * xr;
    r = yr + z * (s * (r + v) + yr) + s * T0;
    const D sum = xr + r;
    const D sb = odd ? splat(-1.0) : splat(1.0);
    const D reflected = negate_if(sign, sb - 2.0 * (xr + (r - sum * sum / (sum + sb))));
    // A plain -1/sum would carry the rounding of both sum and the quotient. w0 + v0 holds xr + r
    // more closely than sum, and a0 * w0 is exact because both have their low words cleared, so
    // the bracket measures the error of a0 and corrects it.
    const D w0 = clear_low_word(sum);
    const D v0 = r - (w0 - xr);
    const D a = -1.0 / sum;
    const D a0 = clear_low_word(a);
    const D inverse = a0 + a * (1.0 + a0 * w0 + a0 * v0);
    return big ? reflected : odd ? inverse : sum;
}

inline D tan_lanes(D x, L& slow) {
    const L b = bits_of(x);
    const L ix = high_abs(b);
    slow = ix >= 0x7FF00000;
    const L direct = ix <= 0x3FE921FB;
    const LaneReduction red = rem_pio2_lanes(x, ix, b < 0, slow);
    const D y0 = direct ? x : red.y0, y1 = direct ? splat(0.0) : red.y1;
    // tan(t + pi/2) is -1/tan(t) and tan has period pi, so only the lowest bit of the quadrant
    // matters.
    const L odd = direct ? L{} : L((red.quadrant & 1) != 0);
    const D t = tan_kernel_lanes(y0, y1, odd);
    return ix < 0x3E400000 ? x : t;  // |x| < 2^-27 gives x
}

// atan (math/atan.cpp); slow: |x| >= 2^66 and NaN.
inline D atan_lanes(D x, L& slow) {
    // Head and tail of atan(0.5), atan(1), atan(1.5) and pi/2, the values added back after the
    // argument is moved.
    constexpr double hi0 = 4.63647609000806093515e-01, hi1 = 7.85398163397448278999e-01,
                     hi2 = 9.82793723247329054082e-01, hi3 = 1.57079632679489655800e+00;
    constexpr double lo0 = 2.26987774529616870924e-17, lo1 = 3.06161699786838301793e-17,
                     lo2 = 1.39033110312309984516e-17, lo3 = 6.12323399573676603587e-17;
    constexpr double aT0 = 3.33333333333329318027e-01, aT1 = -1.99999999998764832476e-01,
                     aT2 = 1.42857142725034663711e-01, aT3 = -1.11111104054623557880e-01,
                     aT4 = 9.09088713343650656196e-02, aT5 = -7.69187620504482999495e-02,
                     aT6 = 6.66107313738753120669e-02, aT7 = -5.83357013379057348645e-02,
                     aT8 = 4.97687799461593236017e-02, aT9 = -3.65315727442169155270e-02,
                     aT10 = 1.62858201153657823623e-02;
    const L b = bits_of(x);
    const L ix = high_abs(b);
    slow = ix >= 0x44100000;
    const D ax = abs_lanes(x);
    // The bounds are 7/16, 11/16, 19/16 and 39/16. Each mask includes the ones before it, so the
    // selections must test them in this order.
    const L small = ix < 0x3FDC0000, id0 = ix < 0x3FE60000, id1 = ix < 0x3FF30000, id2 = ix < 0x40038000;
    // The moved argument as one division; x/1 is x.
    const D num = small ? x : id0 ? 2.0 * ax - 1.0 : id1 ? ax - 1.0 : id2 ? ax - 1.5 : splat(-1.0);
    const D den = small ? splat(1.0) : id0 ? 2.0 + ax : id1 ? ax + 1.0 : id2 ? 1.0 + 1.5 * ax : ax;
    const D xr = num / den;
    const D z = xr * xr;
    const D w = z * z;
    const D s1 = z * (aT0 + w * (aT2 + w * (aT4 + w * (aT6 + w * (aT8 + w * aT10)))));
    const D s2 = w * (aT1 + w * (aT3 + w * (aT5 + w * (aT7 + w * aT9))));
    const D near = xr - xr * (s1 + s2);
    const D hi = id0 ? splat(hi0) : id1 ? splat(hi1) : id2 ? splat(hi2) : splat(hi3);
    const D lo = id0 ? splat(lo0) : id1 ? splat(lo1) : id2 ? splat(lo2) : splat(lo3);
    const D r = negate_if(b < 0, hi - ((xr * (s1 + s2) - lo) - xr));
    return ix < 0x3E400000 ? x : small ? near : r;
}

// atan2(y, x) (math/atan2.cpp) off its zeros, infinities, NaNs, x = 1 and |y/x| > 2^64.
inline D atan2_lanes(D y, D x, L& slow) {
    constexpr double pi = 3.1415926535897931160E+00, pi_lo = 1.2246467991473531772E-16;
    const L bx = bits_of(x), by = bits_of(y);
    const L hx = (bx >> 32) & 0xFFFFFFFF, hy = (by >> 32) & 0xFFFFFFFF;
    const L ix = hx & 0x7FFFFFFF, iy = hy & 0x7FFFFFFF;
    const L ax = bx & 0x7FFFFFFFFFFFFFFF, ay = by & 0x7FFFFFFFFFFFFFFF;
    // Bit 0 is the sign of y and bit 1 the sign of x. For y = x = -1, m = 3 and z = pi/4, so the
    // result is (pi/4 - pi_lo) - pi, or -3pi/4.
    const L m = ((hy >> 31) & 1) | ((hx >> 30) & 2);
    slow = (ax >= 0x7FF0000000000000) | (ay >= 0x7FF0000000000000) | (bx == 0x3FF0000000000000) | (ax == 0) |
           (ay == 0) | (ix + (64 << 20) < iy);
    const L vanishing = ((m & 2) != 0) & (iy + (64 << 20) < ix);  // x < 0 and |y/x| < 2^-64: z = 0
    L atan_slow;
    const D za = atan_lanes(abs_lanes(y / x), atan_slow);
    // Vanishing lanes don't use za, so a mark from its computation must not make them slow.
    slow |= atan_slow & ~vanishing;
    const D z = vanishing ? splat(0.0) : za;
    return m == 0 ? z : m == 1 ? -z : m == 2 ? pi - (z - pi_lo) : (z - pi_lo) - pi;
}

// R(z) of math/asin_rational.hpp.
inline D asin_rational_lanes(D z) {
    // In lanes not marked slow both callers keep z at or below 1/4: it is x*x for |x| < 0.5 and (1
    // - |x|) / 2 otherwise.
    constexpr double pS0 = 1.66666666666666657415e-01, pS1 = -3.25565818622400915405e-01,
                     pS2 = 2.01212532134862925881e-01, pS3 = -4.00555345006794114027e-02,
                     pS4 = 7.91534994289814532176e-04, pS5 = 3.47933107596021167570e-05;
    constexpr double qS1 = -2.40339491173441421878e+00, qS2 = 2.02094576023350569471e+00,
                     qS3 = -6.88283971605453293030e-01, qS4 = 7.70381505559019352791e-02;
    const D p = z * (pS0 + z * (pS1 + z * (pS2 + z * (pS3 + z * (pS4 + z * pS5)))));
    const D q = 1.0 + z * (qS1 + z * (qS2 + z * (qS3 + z * qS4)));
    return p / q;
}

constexpr double lane_pio2_hi = 1.57079632679489655800e+00, lane_pio2_lo = 6.12323399573676603587e-17;

// asin and acos for |x| < 1; slow: |x| >= 1 and NaN.
inline D asin_lanes(D x, L& slow) {
    const L b = bits_of(x);
    const L ix = high_abs(b);
    slow = ix >= 0x3FF00000;
    const L small = ix < 0x3FE00000;
    // For |x| >= 0.5, asin |x| = pi/2 - 2 asin(sqrt(z)). At x = 0.75, z = 0.125 and the root is
    // 0.3536, giving 1.5708 - 0.7227 = 0.8481.
    const D z = (1.0 - abs_lanes(x)) * 0.5;
    // z is negative when |x| > 1, so slow lanes take the root of 0 instead.
    const D s = lane_sqrt(slow ? splat(0.0) : z);
    const D r = asin_rational_lanes(small ? x * x : z);
    const D near = x + x * r;
    const D steep = lane_pio2_hi - (2.0 * (s + s * r) - lane_pio2_lo);
    // f + c stands for sqrt(z) beyond double precision: f*f is exact with the low word cleared,
    // and c is the remainder divided by s + f. The subtraction from pi/2 in `middle` needs this;
    // from about 0.975 up, `steep` makes do with s.
    const D f = clear_low_word(s);
    const D c = (z - f * f) / (s + f);
    const D middle = 0.5 * lane_pio2_hi - (2.0 * s * r - (lane_pio2_lo - 2.0 * c) - (0.5 * lane_pio2_hi - 2.0 * f));
    const D y = negate_if(b < 0, ix >= 0x3FEF3333 ? steep : middle);
    // Zeros and subnormals take `near`, where x*x underflows to 0 and the sum is x again.
    return small ? (((ix < 0x3E500000) & (ix >= 0x00100000)) ? x : near) : y;
}

inline D acos_lanes(D x, L& slow) {
    const L b = bits_of(x);
    const L ix = high_abs(b);
    const L negative = b < 0;
    slow = ix >= 0x3FF00000;
    const L small = ix < 0x3FE00000;
    // Both forms are (1 - |x|) / 2. Negative x then uses pi - 2 asin(s), positive x 2 asin(s): x =
    // -0.5 gives z = 0.25, s = 0.5 and pi - pi/3.
    const D z = negative ? (1.0 + x) * 0.5 : (1.0 - x) * 0.5;
    const D s = lane_sqrt(slow ? splat(0.0) : z);
    const D r = asin_rational_lanes(small ? x * x : z);
    const D near = lane_pio2_hi - (x - (lane_pio2_lo - x * r));
    const D left = 2.0 * (lane_pio2_hi - (s + (r * s - lane_pio2_lo)));
    const D df = clear_low_word(s);
    const D c = (z - df * df) / (s + df);
    const D right = 2.0 * (df + (r * s + c));
    // Up to about 2^-57, x cannot change pi/2; the added 2^-120 is itself rounded away.
    return small ? (ix <= 0x3C600000 ? splat(lane_pio2_hi + 0x1p-120) : near) : negative ? left : right;
}

// a*b - p exactly, p being a*b rounded (Dekker's product; no overflow or underflow here).
inline D product_error(D a, D b, D p) {
    // Multiplying by 2^27 + 1 splits each factor into halves short enough for exact partial
    // products. The operations must stay in this order: simplified algebraically, ac - (ac - a) is
    // just a and the error would be lost.
    constexpr double split = 0x1p27 + 1;
    const D ac = a * split, bc = b * split;
    const D ah = ac - (ac - a), bh = bc - (bc - b);
    const D al = a - ah, bl = b - bh;
    return al * bl - (((p - ah * bh) - al * bh) - ah * bl);
}

// cbrt (math/cbrt.cpp) of normal finite x. The scalar routine's fused multiply-adds
// y*y - h and h*y - hy have exact results, which Dekker's product gives too. Slow:
// zeros, subnormals, infinities, NaN and the rare results near a rounding midpoint.
inline D cbrt_lanes(D x, L& slow) {
    constexpr double escale1 = 0x1.428a2f98d728bp+0, escale2 = 0x1.965fea53d6e3dp+0;
    constexpr double c0 = 0x1.1b0babccfef9cp-1, c1 = 0x1.2c9a3e94d1da5p-1, c2 = -0x1.4dc30b1a1ddbap-3,
                     c3 = 0x1.7a8d3e4ec9b07p-6;
    const L b = bits_of(x);
    const L e = (b >> 52) & 0x7FF;
    slow = (e == 0x7FF) | (e == 0);
    // 3072 is 3 * 1024, so it makes the exponent positive without changing its remainder by 3, and
    // q takes the 1024 off again. For x = 8, biased = 3075, third = 1025, r = 0 and q = 1: the
    // root of 1 is scaled by 2.
    const L biased = e - 1023 + 3072;
    const L third = (biased * 21846) >> 16;  // biased/3 for biased < 2^15
    const L r = biased - 3 * third;
    const L q = third - 1024;
    const D mant = from_bits((b & 0x000FFFFFFFFFFFFF) | 0x3FF0000000000000);
    const D z = mant * (r == 0 ? splat(1.0) : r == 1 ? splat(2.0) : splat(4.0));
    // The polynomial estimates the root of mant; escale1 and escale2 are the cube roots of 2 and
    // 4, matching the factor in z. One Newton step then refines y.
    D y = (c0 + mant * (c1 + mant * (c2 + mant * c3))) * (r == 0 ? splat(1.0) : r == 1 ? splat(escale1) : splat(escale2));
    const D y2 = y * y;
    y = y - (y2 * y - z) / (3.0 * y2);
    const D h = y * y;
    const D l = product_error(y, y, h);
    const D hy = h * y;
    const D hyl = product_error(h, y, hy);
    // y*y is h + l, and h*y is hy + hyl, so this is z - y^3 with the rounding errors put back. The
    // correction d follows from (1 + t)^(1/3) being about 1 + t/3 - t*t/9.
    const D res = ((z - hy) - hyl) - l * y;
    const D t = res / hy;
    const D d = y * t * (1.0 / 3 - t * (1.0 / 9));
    const D hi = y + d;
    const D lo = (y - hi) + d;
    // hi lies around 1 to 2, where half a unit in the last place is 2^-53. When lo is that close
    // to it, the rounding of hi + lo is in doubt.
    slow |= (hi == 2.0) | (abs_lanes(abs_lanes(lo) - 0x1p-53) < 0x1p-70);
    return negate_if(b < 0, hi * from_bits((q + 0x3FF) << 52));
}

// hypot (math/hypot.cpp); slow: infinities, NaNs, a zero and exponents more than 64 apart.
inline void square_lanes(D x, D& hi, D& lo) {
    constexpr double split = 0x1p27 + 1;
    const D xc = x * split;
    const D xh = x - xc + xc;
    const D xl = x - xh;
    hi = x * x;
    // lo is the rounding error of hi = x*x, built from the split halves; it relies on
    // left-to-right evaluation.
    lo = xh * xh - hi + 2.0 * xh * xl + xl * xl;
}

inline D hypot_lanes(D x, D y, L& slow) {
    // With the sign bit cleared, the bit patterns order as integers just as the magnitudes do.
    const L ux = bits_of(x) & 0x7FFFFFFFFFFFFFFF, uy = bits_of(y) & 0x7FFFFFFFFFFFFFFF;
    const L swap = ux < uy;
    const L big = swap ? uy : ux, small = swap ? ux : uy;
    const L ex = big >> 52, ey = small >> 52;
    slow = (ex == 0x7FF) | (ey == 0x7FF) | (small == 0) | (ex - ey > 64);
    // Squares overflow from 2^512 and lose bits when tiny, hence the scaling by 2^-700 or 2^700,
    // undone by out. Exponents in the lanes kept are at most 64 apart, so up and down are never
    // both set and neither square leaves the range.
    const L up = ex > 0x3FF + 510, down = ey < 0x3FF - 450;
    // Scaling by 1 leaves a finite number as it is.
    const D in = up ? splat(0x1p-700) : down ? splat(0x1p700) : splat(1.0);
    const D out = up ? splat(0x1p700) : down ? splat(0x1p-700) : splat(1.0);
    D hx, lx, hy, ly;
    square_lanes(from_bits(big) * in, hx, lx);
    square_lanes(from_bits(small) * in, hy, ly);
    // The error terms are added before the squares, the smaller square before the larger, so that
    // they still affect the rounded sum.
    return out * lane_sqrt(ly + lx + hy + hx);
}
