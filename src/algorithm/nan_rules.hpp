#pragma once
// Minimum and maximum with a stated NaN rule. std::min and std::max answer a NaN
// argument by argument order; each rule here names what a NaN gives instead.

#include <cmath>

namespace quorlane::algorithm {

// x held within [low, high]; a NaN x stays NaN (both comparisons fail), so a broken
// value is not turned into a plausible one.
inline double clamp_keeping_nan(double x, double low, double high) {
    if (x < low) return low;
    if (x > high) return high;
    return x;
}

// max(floor, x) where a NaN x gives the floor.
inline double at_least_nan_to_floor(double x, double floor) { return x > floor ? x : floor; }

// min(ceiling, x) where a NaN x gives the ceiling.
inline double at_most_nan_to_ceiling(double x, double ceiling) { return x < ceiling ? x : ceiling; }

// x when it is a number, else `fallback`.
inline double nan_to(double x, double fallback) { return std::isnan(x) ? fallback : x; }

// The smaller of a and b, a NaN operand ignored (NaN only when both are).
inline double min_ignoring_nan(double a, double b) {
    if (a != a) return b;
    if (b != b) return a;
    return b < a ? b : a;
}

// The larger of a and b, a NaN operand ignored (NaN only when both are).
inline double max_ignoring_nan(double a, double b) {
    if (a != a) return b;
    if (b != b) return a;
    return b > a ? b : a;
}

}  // namespace quorlane::algorithm
