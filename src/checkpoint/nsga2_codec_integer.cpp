// The NSGA-II codec over integer genomes, for 2 to 6 objectives.

#include "checkpoint/nsga2_codec_definitions.hpp"

namespace quorlane::checkpoint {

QUORLANE_NSGA2_CODEC_ALL_K(, Integer, op::ListCrossover, op::UniformMutation)

}  // namespace quorlane::checkpoint
