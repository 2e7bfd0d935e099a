#pragma once
// Folder math/ (layer 0, base): the portable elementary functions and their
// kernels. Uses nothing of the project but the base headers beside it.
//
// The library's own elementary functions. Every routine gives the same bits on every
// platform: binary64 arithmetic, round to nearest, each operation rounded once in a
// fixed order, no contraction into fused operations. Results of anything seeded must
// come from these, never from <cmath>'s transcendental functions.

#include <cstdint>

namespace quorlane::math {

// Exponentials and logarithms.
double exp(double x);
// The exponential used inside the hyperbolic functions and the error-function tail;
// equal to exp except when the high word of |x| is exactly 0x3E300000.
double exp_inner(double x);
double exp2(double x);
double expm1(double x);
double log(double x);
double log2(double x);
double log10(double x);
double log1p(double x);
double pow(double x, double y);
double cbrt(double x);

// x * 2^n with a single rounding.
double scalbn(double x, int n);

// Hyperbolic functions.
double sinh(double x);
double cosh(double x);
double tanh(double x);

// sqrt(x^2 + y^2) without overflow or underflow of the squares.
double hypot(double x, double y);

// Trigonometric functions.
double sin(double x);
double cos(double x);
double tan(double x);
double asin(double x);
double acos(double x);
double atan(double x);
// The angle of the point (x, y): the ordinate comes first.
double atan2(double y, double x);

struct SinCos {
    double sin;
    double cos;
};
// Sine and cosine from one argument reduction; the same bits as sin and cos.
SinCos sincos(double x);

// Error functions.
double erfc(double x);
// erfc(|x|) for 0.84375 <= |x| < 28, given the high word of |x|.
double erfc_tail(std::uint32_t high_word_abs, double x);
// exp(x^2) * erfc(x), without the overflow and underflow of the two factors.
double erfcx(double x);

// x * y + z rounded once; the implementation is chosen once per process.
double fma(double x, double y, double z);

}  // namespace quorlane::math
