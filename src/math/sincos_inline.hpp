#pragma once
// Sine and cosine inlined where they are called, for simulations that take them in their
// innermost loop: the common argument range (2^-27 sqrt(2) <= |x| <= about pi/4, where
// no reduction is needed) is computed at the call, every other argument goes to sincos.
// sincos_inline takes one argument; sincos_pair two, in the two lanes of a 128-bit vector
// (SSE2 on x86-64, Advanced SIMD on aarch64, both part of the baseline). Each gives the
// bits of sincos for every argument.

#include "math/portable.hpp"

namespace quorlane::math {

// Two doubles in one vector register; arithmetic on it acts lane by lane and rounds as
// the scalar operation does.
typedef double Double2 __attribute__((vector_size(16)));

namespace sincos_detail {

// The bounds of the common range as doubles: a high word at most 0x3FE921FB is below the
// first double with high word 0x3FE921FC, and one at least 0x3E46A09E is not below the
// double with that high word and a zero low word. NaN compares false with both.
inline constexpr double below_pi_4 = 0x1.921FCp-1;
inline constexpr double least = 0x1.6A09Ep-27;

// The kernels for an argument in the common range with no tail (T is double or Double2):
// the reduced-argument kernels with y = 0. The cosine kernel's tail product x * y is 0
// there and is left out: subtracting a zero from z * r, which is at least about 2^-111 in
// the common range, leaves it unchanged.
template <class T>
inline void kernels(T x, T& sin, T& cos) {
    constexpr double S1 = -1.66666666666666324348e-01, S2 = 8.33333333332248946124e-03,
                     S3 = -1.98412698298579493134e-04, S4 = 2.75573137070700676789e-06,
                     S5 = -2.50507602534068634195e-08, S6 = 1.58969099521155010221e-10;
    constexpr double C1 = 4.16666666666666019037e-02, C2 = -1.38888888888741095749e-03,
                     C3 = 2.48015872894767294178e-05, C4 = -2.75573143513906633035e-07,
                     C5 = 2.08757232129817482790e-09, C6 = -1.13596475577881948265e-11;
    const T z = x * x;
    const T w = z * z;
    const T r = S2 + z * (S3 + z * S4) + z * w * (S5 + z * S6);
    const T v = z * x;
    sin = x + v * (S1 + z * r);
    const T rc = z * (C1 + z * (C2 + z * C3)) + w * w * (C4 + z * (C5 + z * C6));
    const T hz = 0.5 * z;
    const T wc = 1.0 - hz;
    cos = wc + (((1.0 - wc) - hz) + z * rc);
}

}  // namespace sincos_detail

inline SinCos sincos_inline(double x) {
    const double ax = __builtin_fabs(x);
    if (!(ax >= sincos_detail::least && ax < sincos_detail::below_pi_4)) [[unlikely]]
        return sincos(x);
    SinCos out;
    sincos_detail::kernels(x, out.sin, out.cos);
    return out;
}

struct SinCos2 {
    Double2 sin;
    Double2 cos;
};

inline SinCos2 sincos_pair(Double2 x) {
    typedef long long Mask2 __attribute__((vector_size(16)));
    const Double2 ax = __builtin_bit_cast(Double2, __builtin_bit_cast(Mask2, x) & 0x7FFFFFFFFFFFFFFFLL);
    const Mask2 common = (ax >= sincos_detail::least) & (ax < sincos_detail::below_pi_4);
    SinCos2 out;
    if (!(common[0] & common[1])) [[unlikely]] {
        const SinCos a = sincos(x[0]), b = sincos(x[1]);
        out.sin = Double2{a.sin, b.sin};
        out.cos = Double2{a.cos, b.cos};
        return out;
    }
    sincos_detail::kernels(x, out.sin, out.cos);
    return out;
}

}  // namespace quorlane::math
