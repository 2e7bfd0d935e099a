// The MOEA/D codec over the other list genome kinds, for 2 to 6 objectives (real
// genomes: moead_codec_real.cpp, which the builds that hold only real-genome runs
// compile alone).

#include "checkpoint/moead_codec_definitions.hpp"

namespace quorlane::checkpoint {

QUORLANE_MOEAD_CODEC(, Integer, op::ListCrossover, op::UniformMutation)
QUORLANE_MOEAD_CODEC(, Binary, op::ListCrossover, op::BitFlip)
QUORLANE_MOEAD_CODEC(, Permutation, op::OrderCrossovers, op::OrderMutation)
QUORLANE_MOEAD_CODEC(, AdaptiveReal, op::ListCrossover, op::SelfAdaptiveMutation)

}  // namespace quorlane::checkpoint
