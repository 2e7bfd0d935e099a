// The NSGA-II codec over adaptive real genomes, for 2 to 6 objectives.

#include "checkpoint/nsga2_codec_definitions.hpp"

namespace quorlane::checkpoint {

QUORLANE_NSGA2_CODEC_ALL_K(, AdaptiveReal, op::ListCrossover, op::SelfAdaptiveMutation)

}  // namespace quorlane::checkpoint
