// The MOEA/D codec over real genomes bred by differential evolution, for 2 to 6
// objectives.

#include "checkpoint/front_codec_definitions.hpp"

namespace quorlane::checkpoint {

QUORLANE_MOEAD_CODEC_ALL_K(, Real, multi::moead::DifferentialEvolutionCrossover, op::RealMutation)

}  // namespace quorlane::checkpoint
