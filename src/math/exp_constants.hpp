#pragma once
// The constants that exp, its inner form, expm1, pow, log and log1p share: the split of
// ln 2, its inverse, the overflow bounds and the coefficients of exp's rational form.

namespace quorlane::math::detail {

inline constexpr double huge = 1.0e+300;
inline constexpr double o_threshold = 7.09782712893383973096e+02;
inline constexpr double ln2_hi = 6.93147180369123816490e-01;
inline constexpr double ln2_lo = 1.90821492927058770002e-10;
inline constexpr double invln2 = 1.44269504088896338700e+00;
inline constexpr double P1 = 1.66666666666666019037e-01;
inline constexpr double P2 = -2.77777777770155933842e-03;
inline constexpr double P3 = 6.61375632143793436117e-05;
inline constexpr double P4 = -1.65339022054652515390e-06;
inline constexpr double P5 = 4.13813679705723846039e-08;

}  // namespace quorlane::math::detail
