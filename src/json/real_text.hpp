#pragma once
// Reals as text: the shortest digits that read back to the same double, laid out as
// plain decimals from 1e-5 up to (not including) 1e16, whole numbers there ending in
// ".0", and in exponent form ("1e300", "1.5e-7") outside that range.

#include <string>

namespace quorlane::json {

// Finite values only give JSON numbers; NaN and the infinities give "NaN", "inf", "-inf".
std::string format_real(double value);
void append_real(std::string& out, double value);

}  // namespace quorlane::json
