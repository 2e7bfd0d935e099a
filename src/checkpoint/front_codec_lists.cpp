// The SPEA2 and SMS-EMOA codecs over every list genome kind, for 2 to 6
// objectives (real genomes: front_codec_real.cpp, which the builds that hold only
// real-genome runs compile alone).

#include "checkpoint/front_codec_definitions.hpp"

namespace quorlane::checkpoint {

QUORLANE_SPEA2_CODEC(, Integer, op::ListCrossover, op::UniformMutation)
QUORLANE_SMS_EMOA_CODEC(, Integer, op::ListCrossover, op::UniformMutation)
QUORLANE_SPEA2_CODEC(, Binary, op::ListCrossover, op::BitFlip)
QUORLANE_SMS_EMOA_CODEC(, Binary, op::ListCrossover, op::BitFlip)
QUORLANE_SPEA2_CODEC(, Permutation, op::OrderCrossovers, op::OrderMutation)
QUORLANE_SMS_EMOA_CODEC(, Permutation, op::OrderCrossovers, op::OrderMutation)
QUORLANE_SPEA2_CODEC(, AdaptiveReal, op::ListCrossover, op::SelfAdaptiveMutation)
QUORLANE_SMS_EMOA_CODEC(, AdaptiveReal, op::ListCrossover, op::SelfAdaptiveMutation)

}  // namespace quorlane::checkpoint
