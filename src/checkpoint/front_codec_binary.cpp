// The MOEA/D, SPEA2 and SMS-EMOA codecs over binary genomes, for 2 to 6 objectives.

#include "checkpoint/front_codec_definitions.hpp"

namespace quorlane::checkpoint {

QUORLANE_MOEAD_CODEC_ALL_K(, Binary, op::ListCrossover, op::BitFlip)
QUORLANE_SPEA2_CODEC_ALL_K(, Binary, op::ListCrossover, op::BitFlip)
QUORLANE_SMS_EMOA_CODEC_ALL_K(, Binary, op::ListCrossover, op::BitFlip)

}  // namespace quorlane::checkpoint
