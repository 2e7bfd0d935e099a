// The MOEA/D, SPEA2 and SMS-EMOA codecs over permutation genomes, for 2 to 6 objectives.

#include "checkpoint/front_codec_definitions.hpp"

namespace quorlane::checkpoint {

QUORLANE_MOEAD_CODEC_ALL_K(, Permutation, op::OrderCrossovers, op::OrderMutation)
QUORLANE_SPEA2_CODEC_ALL_K(, Permutation, op::OrderCrossovers, op::OrderMutation)
QUORLANE_SMS_EMOA_CODEC_ALL_K(, Permutation, op::OrderCrossovers, op::OrderMutation)

}  // namespace quorlane::checkpoint
