// The MOEA/D codec over real genomes, bred by the list operators and by differential
// evolution, for 2 to 6 objectives.

#include "checkpoint/moead_codec_definitions.hpp"

namespace quorlane::checkpoint {

QUORLANE_MOEAD_CODEC(, Real, op::RealCrossover, op::RealMutation)
QUORLANE_MOEAD_CODEC(, Real, multi::moead::DifferentialEvolutionCrossover, op::RealMutation)

}  // namespace quorlane::checkpoint
