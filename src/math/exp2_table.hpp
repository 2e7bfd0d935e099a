#pragma once
// The table of exp2 (pairs of 2^(i/256 - 1/2 + eps_i) rounded and eps_i, i = 0 ... 255),
// shared with its lane form.

namespace quorlane::math::detail {

extern const double* const exp2_table;

}  // namespace quorlane::math::detail
