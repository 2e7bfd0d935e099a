#pragma once
// The two text forms of a 64-bit float used in messages. Both print the shortest
// decimal that reads back as the same value.

#include <string>

namespace quorlane {

// Never in exponent form; whole values without a fraction: 2, 0.25, -0.0000001,
// inf, -inf, NaN.
std::string float_display(double x);

// At least one fractional digit (2.0, -0.0); exponent form (1e16, 2.5e-7) when the
// magnitude is at least 1e16, or below 1e-4 and not 0; inf, -inf, NaN.
std::string float_debug(double x);

}  // namespace quorlane
