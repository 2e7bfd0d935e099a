// The NSGA-III codec over every genome kind, for 2 to 6 objectives.

#include "checkpoint/nsga3_codec_definitions.hpp"

namespace quorlane::checkpoint {

QUORLANE_NSGA3_CODEC_ALL_K(, Real, op::RealCrossover, op::RealMutation)
QUORLANE_NSGA3_CODEC_ALL_K(, Integer, op::ListCrossover, op::UniformMutation)
QUORLANE_NSGA3_CODEC_ALL_K(, Binary, op::ListCrossover, op::BitFlip)
QUORLANE_NSGA3_CODEC_ALL_K(, Permutation, op::OrderCrossovers, op::OrderMutation)
QUORLANE_NSGA3_CODEC_ALL_K(, AdaptiveReal, op::ListCrossover, op::SelfAdaptiveMutation)

}  // namespace quorlane::checkpoint
