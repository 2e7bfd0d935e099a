// MOEA/D over the permutation family for 2 to 6 objectives, and its engines.

#include "multi/moead/moead_definitions.hpp"
#include "run/instances/moead.hpp"

namespace quorlane::multi::moead {
QUORLANE_MULTI_MOEAD_ALL_K(, Permutation, op::OrderCrossovers, op::OrderMutation)
}  // namespace quorlane::multi::moead

QUORLANE_MOEAD_ENGINES(QUORLANE_INSTANTIATE_MULTI_ENGINE, PermutationMoead)
