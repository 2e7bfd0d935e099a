#pragma once
// The constraint violation of the constrained problems: how far a point is from
// satisfying its inequality values (feasible at most 0) and its equality values
// (feasible within a tolerance of 0).

#include <span>

namespace quorlane::problems {

// The sum, in order, of the positive parts of the inequality values, plus the sum, in
// order, of the amounts by which each |h| exceeds `tolerance`. Unlike a plain max(0, g),
// a NaN value makes the sum NaN, so a formula that broke down never passes as feasible.
double constraint_violation(std::span<const double> inequalities, std::span<const double> equalities,
                            double tolerance);

}  // namespace quorlane::problems
