// MOEA/D over the integer family for 2 to 6 objectives.

#include "multi/moead/moead_definitions.hpp"

namespace quorlane::multi::moead {
QUORLANE_MULTI_MOEAD_ALL_K(, Integer, op::ListCrossover, op::UniformMutation)
}  // namespace quorlane::multi::moead
