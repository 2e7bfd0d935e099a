#pragma once
// The multiples of pi and the root of 2 that the multi-objective families share, written
// as the nearest doubles so that every file uses the same bits.

namespace quorlane::multi::problems::constants {

inline constexpr double pi = 3.141592653589793;
inline constexpr double half_pi = 1.5707963267948966;
inline constexpr double quarter_pi = 0.7853981633974483;
inline constexpr double three_pi = 9.42477796076938;
inline constexpr double twenty_pi = 62.83185307179586;
inline constexpr double sqrt2 = 1.4142135623730951;

}  // namespace quorlane::multi::problems::constants
