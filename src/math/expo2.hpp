#pragma once
// e^x for x beyond the overflow threshold of exp but with a finite result (or
// +inf): e^(x - kln2) * 2^1021 * 2^1021, where kln2 = 2043*ln2 rounded.

#include "math/portable.hpp"

namespace quorlane::math::detail {

inline constexpr double kln2 = 0x1.62066151add8bp+10;
inline constexpr double expo2_scale = 0x1p1021;

inline double expo2(double x) { return exp_inner(x - kln2) * expo2_scale * expo2_scale; }

}  // namespace quorlane::math::detail
