/*
 * Supplies the default for problems without constraints: an empty set of values.
 */
#include "problems/binary_problem.hpp"

namespace quorlane::problems {

ConstraintValues BinaryProblem::constraints(const BinaryGenome&) const { return {}; }

}  // namespace quorlane::problems
