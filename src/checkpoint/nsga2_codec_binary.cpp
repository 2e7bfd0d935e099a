// The NSGA-II codec over binary genomes, for 2 to 6 objectives.

#include "checkpoint/nsga2_codec_definitions.hpp"

namespace quorlane::checkpoint {

QUORLANE_NSGA2_CODEC_ALL_K(, Binary, op::ListCrossover, op::BitFlip)

}  // namespace quorlane::checkpoint
