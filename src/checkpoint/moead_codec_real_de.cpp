// The MOEA/D codec over real genomes bred by differential evolution.

#include "checkpoint/front_codec_definitions.hpp"

namespace quorlane::checkpoint {

QUORLANE_MOEAD_CODEC(, Real, multi::moead::DifferentialEvolutionCrossover, op::RealMutation)

}  // namespace quorlane::checkpoint
