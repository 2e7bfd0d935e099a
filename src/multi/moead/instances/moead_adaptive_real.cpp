// MOEA/D over the adaptive real family for 2 to 6 objectives.

#include "multi/moead/moead_definitions.hpp"

namespace quorlane::multi::moead {
QUORLANE_MULTI_MOEAD_ALL_K(, AdaptiveReal, op::ListCrossover, op::SelfAdaptiveMutation)
}  // namespace quorlane::multi::moead
