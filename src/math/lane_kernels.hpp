// The lane forms of exp, log, sin and cos, included by the units that compile them for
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

inline D exp_lanes(D x, L& slow) {
    constexpr double ln2HI = 6.93147180369123816490e-01, ln2LO = 1.90821492927058770002e-10;
    constexpr double invln2 = 1.44269504088896338700e+00;
    constexpr double P1 = 1.66666666666666019037e-01, P2 = -2.77777777770155933842e-03,
                     P3 = 6.61375632143793436117e-05, P4 = -1.65339022054652515390e-06,
                     P5 = 4.13813679705723846039e-08;
    const L b = bits_of(x);
    const L hx = high_abs(b);
    const L negative = b < 0;
    // Overflow, underflow, NaN and |x| < 2^-28 take the scalar routine.
    slow = (hx >= 0x40862E42) | (hx < 0x3E300000);
    const D xs = slow ? splat(0.0) : x;
    const L reduce = hx > 0x3FD62E42, near = hx < 0x3FF0A2B2;
    // |x| below about 1.5 ln 2: k = +-1 and the stored multiple.
    const D hi_near = xs - (negative ? splat(-ln2HI) : splat(ln2HI));
    const D lo_near = negative ? splat(-ln2LO) : splat(ln2LO);
    const L k_near = negative ? L{} - 1 : L{} + 1;
    // Otherwise k = trunc(x/ln2 +- 1/2); t*ln2HI is exact.
    const L k_far = truncate(invln2 * xs + (negative ? splat(-0.5) : splat(0.5)));
    const D t_far = to_double(k_far);
    const D hi_far = xs - t_far * ln2HI;
    const D lo_far = t_far * ln2LO;
    const L k = reduce ? (near ? k_near : k_far) : L{};
    const D hi = near ? hi_near : hi_far, lo = near ? lo_near : lo_far;
    const D r = reduce ? hi - lo : xs;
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

inline D log_lanes(D x, L& slow) {
    constexpr double ln2_hi = 6.93147180369123816490e-01, ln2_lo = 1.90821492927058770002e-10;
    constexpr double Lg1 = 6.666666666666735130e-01, Lg2 = 3.999999999940941908e-01,
                     Lg3 = 2.857142874366239149e-01, Lg4 = 2.222219843214978396e-01,
                     Lg5 = 1.818357216161805012e-01, Lg6 = 1.531383769920937332e-01,
                     Lg7 = 1.479819860511658591e-01;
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
    const D z = s * s;
    L i = hx - 0x6147A;
    const D w = z * z;
    const L j = 0x6B851 - hx;
    const D t1 = w * (Lg2 + w * (Lg4 + w * Lg6));
    const D t2 = z * (Lg1 + w * (Lg3 + w * (Lg5 + w * Lg7)));
    i |= j;
    const D R = t2 + t1;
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
