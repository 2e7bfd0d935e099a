// The NSGA-III codec over binary genomes, for 2 to 6 objectives.

#include "checkpoint/nsga3_codec_definitions.hpp"

namespace quorlane::checkpoint {

QUORLANE_NSGA3_CODEC_ALL_K(, Binary, op::ListCrossover, op::BitFlip)

}  // namespace quorlane::checkpoint
