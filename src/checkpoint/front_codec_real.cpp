// The SPEA2 and SMS-EMOA codecs over real genomes, for 2 to 6 objectives.

#include "checkpoint/front_codec_definitions.hpp"

namespace quorlane::checkpoint {

QUORLANE_SPEA2_CODEC(, Real, op::RealCrossover, op::RealMutation)
QUORLANE_SMS_EMOA_CODEC(, Real, op::RealCrossover, op::RealMutation)

}  // namespace quorlane::checkpoint
