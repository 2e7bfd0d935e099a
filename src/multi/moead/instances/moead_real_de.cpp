// MOEA/D over real genomes bred by differential evolution for 2 to 6 objectives.

#include "multi/moead/moead_definitions.hpp"

namespace quorlane::multi::moead {
QUORLANE_MULTI_MOEAD_ALL_K(, Real, DifferentialEvolutionCrossover, op::RealMutation)
}  // namespace quorlane::multi::moead
