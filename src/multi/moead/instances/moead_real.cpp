// MOEA/D over the real family for 2 to 6 objectives.

#include "multi/moead/moead_definitions.hpp"

namespace quorlane::multi::moead {
QUORLANE_MULTI_MOEAD_ALL_K(, Real, op::RealCrossover, op::RealMutation)
}  // namespace quorlane::multi::moead
