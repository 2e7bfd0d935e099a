// The NSGA-III codec over real genomes, for 2 to 6 objectives.

#include "checkpoint/nsga3_codec_definitions.hpp"

namespace quorlane::checkpoint {

QUORLANE_NSGA3_CODEC_ALL_K(, Real, op::RealCrossover, op::RealMutation)

}  // namespace quorlane::checkpoint
