// The lane forms of exp, log, log2, sin, cos and pow, included by the units that compile them for
// one vector width (math/array.cpp, math/array_avx2.cpp). Before including, a unit
// defines inside an anonymous namespace: N, the number of lanes; D, a vector of N
// doubles; L, a vector of N signed 64-bit integers; I, a vector of N signed 32-bit
// integers. Every function here then has internal linkage, compiled for that unit's
// instruction set only.
//
// Each kernel computes the scalar routine's common path in every lane, operation for
// operation (see math/exp.cpp, math/log.cpp, math/rem_pio2.cpp, math/sin.cpp,
// math/cos.cpp and the kernels), and marks in `slow` the lanes whose argument takes
// another branch; the driver recomputes those with the scalar routine.

inline D load(const double* p) {
    D v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}
inline void store(double* p, D v) { __builtin_memcpy(p, &v, sizeof v); }
inline L bits_of(D v) { return __builtin_bit_cast(L, v); }
inline D from_bits(L v) { return __builtin_bit_cast(D, v); }
inline D to_double(L v) { return __builtin_convertvector(__builtin_convertvector(v, I), D); }
inline L truncate(D v) { return __builtin_convertvector(__builtin_convertvector(v, I), L); }
inline D splat(double c) { return D{} + c; }

// The high word of |x|, as a non-negative 64-bit lane.
inline L high_abs(L b) { return (b >> 32) & 0x7FFFFFFF; }

// The reduction shared by exp and expm1, for lanes that are not slow: x = k ln 2 + (hi -
// lo), k = +-1 with the stored multiple below about 1.5 ln 2, otherwise k = trunc(x/ln2
// +- 1/2) (t*ln2_hi is exact); r = hi - lo, or x itself where |x| <= 0.5 ln 2 (k = 0).
struct LaneLn2Reduction {
    L k;
    D hi, lo, r;
    L reduce;  // |x| > 0.5 ln 2
};

inline LaneLn2Reduction reduce_ln2_lanes(D xs, L hx, L negative) {
    constexpr double ln2_hi = 6.93147180369123816490e-01, ln2_lo = 1.90821492927058770002e-10;
    constexpr double invln2 = 1.44269504088896338700e+00;
    const L reduce = hx > 0x3FD62E42, near = hx < 0x3FF0A2B2;
    const D hi_near = xs - (negative ? splat(-ln2_hi) : splat(ln2_hi));
    const D lo_near = negative ? splat(-ln2_lo) : splat(ln2_lo);
    const L k_near = negative ? L{} - 1 : L{} + 1;
    const L k_far = truncate(invln2 * xs + (negative ? splat(-0.5) : splat(0.5)));
    const D t_far = to_double(k_far);
    const D hi_far = xs - t_far * ln2_hi;
    const D lo_far = t_far * ln2_lo;
    const L k = reduce ? (near ? k_near : k_far) : L{};
    const D hi = near ? hi_near : hi_far, lo = near ? lo_near : lo_far;
    return {k, hi, lo, reduce ? hi - lo : xs, reduce};
}

inline D exp_lanes(D x, L& slow) {
    constexpr double P1 = 1.66666666666666019037e-01, P2 = -2.77777777770155933842e-03,
                     P3 = 6.61375632143793436117e-05, P4 = -1.65339022054652515390e-06,
                     P5 = 4.13813679705723846039e-08;
    const L b = bits_of(x);
    const L hx = high_abs(b);
    const L negative = b < 0;
    // Overflow, underflow, NaN and |x| < 2^-28 take the scalar routine.
    slow = (hx >= 0x40862E42) | (hx < 0x3E300000);
    const D xs = slow ? splat(0.0) : x;
    const auto [k, hi, lo, r, reduce] = reduce_ln2_lanes(xs, hx, negative);
    const D t = r * r;
    const D c = r - t * (P1 + t * (P2 + t * (P3 + t * (P4 + t * P5))));
    // (r c)/(c - 2) is exactly -(r c)/(2 - c): division is symmetric in sign, so both
    // forms come from one division.
    const D q = (r * c) / (2.0 - c);
    const D unreduced = 1.0 - (-q - r);
    const D y = 1.0 - ((lo - q) - hi);
    // Subnormal results and k = 1024 (2^k not a normal number) take the scalar routine.
    slow |= (k < -1021) | (k > 1023);
    const D scaled = y * from_bits((k + 0x3FF) << 52);
    return k == 0 ? unreduced : scaled;
}

// R(s) of the logarithms' kernels (math/log.cpp and its kin): with z = s^2, the odd
// and even terms summed in the scalar routines' order.
inline D log_series_lanes(D s) {
    constexpr double Lg1 = 6.666666666666735130e-01, Lg2 = 3.999999999940941908e-01,
                     Lg3 = 2.857142874366239149e-01, Lg4 = 2.222219843214978396e-01,
                     Lg5 = 1.818357216161805012e-01, Lg6 = 1.531383769920937332e-01,
                     Lg7 = 1.479819860511658591e-01;
    const D z = s * s;
    const D w = z * z;
    const D t1 = w * (Lg2 + w * (Lg4 + w * Lg6));
    const D t2 = z * (Lg1 + w * (Lg3 + w * (Lg5 + w * Lg7)));
    return t2 + t1;
}

inline D log_lanes(D x, L& slow) {
    constexpr double ln2_hi = 6.93147180369123816490e-01, ln2_lo = 1.90821492927058770002e-10;
    const L b = bits_of(x);
    const L word = b >> 32;  // negative for a set sign bit
    const L fraction_high = word & 0x000FFFFF;
    // Not a positive normal finite number, or |f| < 2^-20: the scalar routine.
    slow = (word < 0x00100000) | (word >= 0x7FF00000) | (((fraction_high + 2) & 0x000FFFFF) < 3);
    const L bs = slow ? bits_of(splat(1.5)) : b;
    const L hx = (bs >> 32) & 0x000FFFFF;
    L k = ((bs >> 32) >> 20) - 1023;
    const L i0 = (hx + 0x95F64) & 0x100000;
    const L high = hx | (i0 ^ 0x3FF00000);
    const D xr = from_bits((high << 32) | (bs & 0xFFFFFFFF));  // x or x/2
    k += i0 >> 20;
    const D f = xr - 1.0;
    const D s = f / (2.0 + f);
    const D dk = to_double(k);
    const L i = (hx - 0x6147A) | (0x6B851 - hx);
    const D R = log_series_lanes(s);
    const D hfsq = 0.5 * f * f;
    const D wide_k0 = f - (hfsq - s * (hfsq + R));
    const D wide = dk * ln2_hi - ((hfsq - (s * (hfsq + R) + dk * ln2_lo)) - f);
    const D narrow_k0 = f - s * (f - R);
    const D narrow = dk * ln2_hi - ((s * (f - R) - dk * ln2_lo) - f);
    return i > 0 ? (k == 0 ? wide_k0 : wide) : (k == 0 ? narrow_k0 : narrow);
}

// The reduction modulo pi/2 of the scalar routine for |x| up to 2^20 pi/2 in one pass:
// the single subtraction of a stored multiple m pi/2 and Cody and Waite's first pass
// are the same operations with m or the rounded quotient as the multiplier. Lanes that
// need a second pass, or a larger reduction, are marked slow.
struct LaneReduction {
    D y0, y1;
    L quadrant;  // n mod 4
};

inline LaneReduction rem_pio2_lanes(D x, L ix, L negative, L& slow) {
    constexpr double toint = 1.5 / 0x1p-52;
    constexpr double invpio2 = 6.36619772367581382433e-01;
    constexpr double pio2_1 = 1.57079632673412561417e+00, pio2_1t = 6.07710050650619224932e-11;
    const L medium = ((ix <= 0x400F6A7A) & ((ix & 0xFFFFF) == 0x921FB)) | (ix == 0x4012D97C) |
                     (ix == 0x401921FB) | ((ix > 0x401C463B) & (ix < 0x413921FB));
    slow |= ix >= 0x413921FB;
    const D xs = slow ? splat(0.0) : x;
    const D m = ix <= 0x4002D97C ? splat(1.0) : ix <= 0x400F6A7A ? splat(2.0) : ix <= 0x4015FDBC ? splat(3.0)
                                                                                                : splat(4.0);
    const D fn = medium ? (xs * invpio2 + toint) - toint : (negative ? -m : m);
    const D r = xs - fn * pio2_1;
    const D w = fn * pio2_1t;
    const D y0 = r - w;
    const L ey = (bits_of(y0) >> 52) & 0x7FF;
    slow |= medium & (((ix >> 20) - ey) > 16);
    // fn is an integer below 2^21 in magnitude: adding 1.5 * 2^52 puts it, in two's
    // complement, in the low bits of the sum's pattern.
    return {y0, (r - y0) - w, bits_of(fn + toint) & 3};
}

struct LaneKernels {
    D sin0, sin1, cos;  // sin_kernel(y0, y1, 0), sin_kernel(y0, y1, 1), cos_kernel(y0, y1)
};

inline LaneKernels trig_kernels(D x, D y) {
    constexpr double S1 = -1.66666666666666324348e-01, S2 = 8.33333333332248946124e-03,
                     S3 = -1.98412698298579493134e-04, S4 = 2.75573137070700676789e-06,
                     S5 = -2.50507602534068634195e-08, S6 = 1.58969099521155010221e-10;
    constexpr double C1 = 4.16666666666666019037e-02, C2 = -1.38888888888741095749e-03,
                     C3 = 2.48015872894767294178e-05, C4 = -2.75573143513906633035e-07,
                     C5 = 2.08757232129817482790e-09, C6 = -1.13596475577881948265e-11;
    const D z = x * x;
    const D w = z * z;
    const D r = S2 + z * (S3 + z * S4) + z * w * (S5 + z * S6);
    const D v = z * x;
    const D sin0 = x + v * (S1 + z * r);
    const D sin1 = x - ((z * (0.5 * y - v * r) - y) - v * S1);
    const D rc = z * (C1 + z * (C2 + z * C3)) + w * w * (C4 + z * (C5 + z * C6));
    const D hz = 0.5 * z;
    const D wc = 1.0 - hz;
    const D cos = wc + (((1.0 - wc) - hz) + (z * rc - x * y));
    return {sin0, sin1, cos};
}

inline D sin_lanes(D x, L& slow) {
    const L b = bits_of(x);
    const L ix = high_abs(b);
    slow = (ix < 0x3E500000) | (ix >= 0x7FF00000);  // |x| < 2^-26 returns x; inf, NaN
    const L direct = ix <= 0x3FE921FB;
    const LaneReduction red = rem_pio2_lanes(x, ix, b < 0, slow);
    const D y0 = direct ? x : red.y0, y1 = direct ? splat(0.0) : red.y1;
    const LaneKernels k = trig_kernels(y0, y1);
    const L q = red.quadrant;
    const D reduced = q == 0 ? k.sin1 : q == 1 ? k.cos : q == 2 ? -k.sin1 : -k.cos;
    return direct ? k.sin0 : reduced;
}

inline D cos_lanes(D x, L& slow) {
    const L b = bits_of(x);
    const L ix = high_abs(b);
    slow = (ix < 0x3E46A09E) | (ix >= 0x7FF00000);  // |x| < 2^-27 sqrt(2) gives 1; inf, NaN
    const L direct = ix <= 0x3FE921FB;
    const LaneReduction red = rem_pio2_lanes(x, ix, b < 0, slow);
    const D y0 = direct ? x : red.y0, y1 = direct ? splat(0.0) : red.y1;
    const LaneKernels k = trig_kernels(y0, y1);
    const L q = red.quadrant;
    const D reduced = q == 0 ? k.cos : q == 1 ? -k.sin1 : q == 2 ? -k.cos : k.sin1;
    return direct ? k.cos : reduced;
}

// x^y for positive normal x other than 1 and finite nonzero y with |y| <= 2^31 that is
// not +-1, 2 or 0.5 (the scalar routine's shortcuts), with a normal result; every other
// lane is marked slow. The operations are those of math/pow.cpp on that path.
inline D clear_low_word(D v) { return from_bits((bits_of(v) >> 32) << 32); }
inline D from_high_word(L high) { return from_bits((high & 0xFFFFFFFF) << 32); }

inline D pow_lanes(D x, D y, L& slow) {
    constexpr double L1 = 5.99999999999994648725e-01, L2 = 4.28571428578550184252e-01,
                     L3 = 3.33333329818377432918e-01, L4 = 2.72728123808534006489e-01,
                     L5 = 2.30660745775561754067e-01, L6 = 2.06975017800338417784e-01;
    constexpr double P1 = 1.66666666666666019037e-01, P2 = -2.77777777770155933842e-03,
                     P3 = 6.61375632143793436117e-05, P4 = -1.65339022054652515390e-06,
                     P5 = 4.13813679705723846039e-08;
    constexpr double lg2 = 6.93147180559945286227e-01, lg2_h = 6.93147182464599609375e-01,
                     lg2_l = -1.90465429995776804525e-09;
    constexpr double cp = 9.61796693925975554329e-01, cp_h = 9.61796700954437255859e-01,
                     cp_l = -7.02846165095275826516e-09;
    constexpr double dp_h1 = 5.84962487220764160156e-01, dp_l1 = 1.35003920212974897128e-08;
    const L bx = bits_of(x), by = bits_of(y);
    const L hx = bx >> 32, lx = bx & 0xFFFFFFFF;
    const L hy = by >> 32, ly = by & 0xFFFFFFFF;
    const L iy = hy & 0x7FFFFFFF;
    slow = (hx < 0x00100000) | (hx >= 0x7FF00000) | ((hx == 0x3FF00000) & (lx == 0)) | ((iy | ly) == 0) |
           (iy > 0x41E00000) | ((ly == 0) & ((iy == 0x3FF00000) | (hy == 0x40000000) | (hy == 0x3FE00000)));
    const L one_and_half = bits_of(splat(1.5));
    const L bxs = slow ? one_and_half : bx;
    const D ys = slow ? splat(1.5) : y;

    // log2(x) = t1 + t2 in extended precision.
    L ix = bxs >> 32;
    L n = (ix >> 20) - 0x3FF;
    const L j = ix & 0x000FFFFF;
    const L third = j >= 0xBB67A;                      // |x| >= sqrt(3) in the binade
    const L k = (j > 0x3988E) & (j < 0xBB67A) ? L{} + 1 : L{};  // sqrt(3/2) <= |x| < sqrt(3)
    n = third ? n + 1 : n;
    ix = third ? (j | 0x3FF00000) - 0x00100000 : (j | 0x3FF00000);
    const D ax = from_bits((ix << 32) | (bxs & 0xFFFFFFFF));
    const L one_k = k == 1;
    const D bp = one_k ? splat(1.5) : splat(1.0);
    const D dp_h = one_k ? splat(dp_h1) : splat(0.0);
    const D dp_l = one_k ? splat(dp_l1) : splat(0.0);
    D u = ax - bp;
    D v = 1.0 / (ax + bp);
    const D ss = u * v;
    const D s_h = clear_low_word(ss);
    D t_h = from_high_word(((ix >> 1) | 0x20000000) + 0x00080000 + (k << 18));
    D t_l = ax - (t_h - bp);
    const D s_l = v * ((u - s_h * t_h) - s_h * t_l);
    D s2 = ss * ss;
    D r = s2 * s2 * (L1 + s2 * (L2 + s2 * (L3 + s2 * (L4 + s2 * (L5 + s2 * L6)))));
    r = r + s_l * (s_h + ss);
    s2 = s_h * s_h;
    t_h = clear_low_word(3.0 + s2 + r);
    t_l = r - ((t_h - 3.0) - s2);
    u = s_h * t_h;
    v = s_l * t_h + t_l * ss;
    const D p_h0 = clear_low_word(u + v);
    const D p_l0 = v - (p_h0 - u);
    const D z_h = cp_h * p_h0;
    const D z_l = cp_l * p_h0 + p_l0 * cp + dp_l;
    const D tn = to_double(n);
    const D t1 = clear_low_word(((z_h + z_l) + dp_h) + tn);
    const D t2 = z_l - (((t1 - tn) - dp_h) - z_h);

    // y * log2(x) = p_h + p_l, y split at its low word.
    const D y1 = clear_low_word(ys);
    const D p_l = (ys - y1) * t1 + ys * t2;
    D p_h = y1 * t1;
    D z = p_l + p_h;
    const L jz = bits_of(z) >> 32;
    slow |= (jz >= 0x40900000) | ((jz & 0x7FFFFFFF) >= 0x4090CC00);  // overflow, underflow

    // 2^z: n = [z + 0.5] taken off p_h when |z| > 0.5.
    const L abs_j = jz & 0x7FFFFFFF;
    const L half_up = abs_j > 0x3FE00000;
    const L kz = half_up ? (abs_j >> 20) - 0x3FF : L{} - 1;
    L m = jz + (0x00100000 >> (kz + 1));
    const L km = half_up ? ((m & 0x7FFFFFFF) >> 20) - 0x3FF : L{};
    const D tz = from_high_word(m & ~(0x000FFFFF >> km));
    m = ((m & 0x000FFFFF) | 0x00100000) >> (20 - km);
    m = jz < 0 ? -m : m;
    const L scale = half_up ? m : L{};
    p_h = half_up ? p_h - tz : p_h;
    D t = clear_low_word(p_l + p_h);
    u = t * lg2_h;
    v = (p_l - (t - p_h)) * lg2 + t * lg2_l;
    z = u + v;
    const D w = v - (z - u);
    t = z * z;
    const D c = z - t * (P1 + t * (P2 + t * (P3 + t * (P4 + t * P5))));
    r = (z * c) / (c - 2.0) - (w + z * w);
    z = 1.0 - (r - z);
    // A subnormal result (the exponent field with n added not positive) or n = 1024
    // takes the scalar routine's other scalings.
    slow |= (((bits_of(z) >> 32) + (scale << 20)) >> 20 <= 0) | (scale > 1023);
    return 1.0 * (z * from_bits((scale + 0x3FF) << 52));
}

// The reduction of math/log_reduction.hpp for positive normal finite x other than 1;
// every other lane is marked slow.
struct LaneLogParts {
    D k, hi, lo;
};

inline LaneLogParts log_parts_lanes(D x, L& slow) {
    const L b = bits_of(x);
    const L word = b >> 32;
    slow = (word < 0x00100000) | (word >= 0x7FF00000) | ((word == 0x3FF00000) & ((b & 0xFFFFFFFF) == 0));
    const L bs = slow ? bits_of(splat(1.5)) : b;
    L hx = (bs >> 32) + (0x3FF00000 - 0x3FE6A09E);
    const L k = (hx >> 20) - 0x3FF;
    hx = (hx & 0x000FFFFF) + 0x3FE6A09E;
    const D f = from_bits((hx << 32) | (bs & 0xFFFFFFFF)) - 1.0;
    const D hfsq = 0.5 * f * f;
    const D s = f / (2.0 + f);
    const D R = log_series_lanes(s);
    const D hi = clear_low_word(f - hfsq);
    return {to_double(k), hi, f - hi - hfsq + s * (hfsq + R)};
}

// The base-2 logarithm of a positive normal finite x other than 1 (math/log2.cpp with
// the reduction of math/log_reduction.hpp); every other lane is marked slow.
inline D log2_lanes(D x, L& slow) {
    constexpr double ivln2hi = 1.44269504072144627571e+00, ivln2lo = 1.67517131648865118353e-10;
    const LaneLogParts p = log_parts_lanes(x, slow);
    D val_hi = p.hi * ivln2hi;
    D val_lo = (p.lo + p.hi) * ivln2lo + p.lo * ivln2hi;
    const D sum = p.k + val_hi;
    val_lo += (p.k - sum) + val_hi;
    val_hi = sum;
    return val_lo + val_hi;
}

// out[i] = lanes(x[i]), with the marked lanes and the tail from the scalar routine.
template <D (*lanes)(D, L&), double (*scalar)(double)>
void over_array(const double* x, double* out, std::size_t n) {
    std::size_t i = 0;
    for (; i + N <= n; i += N) {
        L slow;
        const D v = load(x + i);
        const D y = lanes(v, slow);
        double scalar_in[N];
        store(scalar_in, v);
        store(out + i, y);
        for (int lane = 0; lane < N; ++lane)
            if (slow[lane]) out[i + lane] = scalar(scalar_in[lane]);
    }
    for (; i < n; ++i) out[i] = scalar(x[i]);
}

// out[i] = lanes(a[i], b[i]), likewise.
template <D (*lanes)(D, D, L&), double (*scalar)(double, double)>
void over_arrays(const double* a, const double* b, double* out, std::size_t n) {
    std::size_t i = 0;
    for (; i + N <= n; i += N) {
        L slow;
        const D va = load(a + i), vb = load(b + i);
        const D y = lanes(va, vb, slow);
        double scalar_a[N], scalar_b[N];
        store(scalar_a, va);
        store(scalar_b, vb);
        store(out + i, y);
        for (int lane = 0; lane < N; ++lane)
            if (slow[lane]) out[i + lane] = scalar(scalar_a[lane], scalar_b[lane]);
    }
    for (; i < n; ++i) out[i] = scalar(a[i], b[i]);
}
