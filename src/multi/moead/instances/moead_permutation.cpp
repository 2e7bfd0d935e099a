// MOEA/D over the permutation family for 2 to 6 objectives.

#include "multi/moead/moead_definitions.hpp"

namespace quorlane::multi::moead {
QUORLANE_MULTI_MOEAD_ALL_K(, Permutation, op::OrderCrossovers, op::OrderMutation)
}  // namespace quorlane::multi::moead
