#pragma once
// Helpers of the engineering formulas: powers formed from the term before any
// coefficient multiplies it, in one fixed order, and the constants written as the
// doubles they stand for.

namespace quorlane::problems::engineering {

inline constexpr double sqrt2 = 1.4142135623730951;
inline constexpr double pi = 3.141592653589793;

inline double sq(double t) { return t * t; }
inline double cube(double t) { return t * (t * t); }
inline double fourth(double t) { return sq(t) * sq(t); }
inline double sixth(double t) { return fourth(t) * sq(t); }

}  // namespace quorlane::problems::engineering
