// The NSGA-III codec over permutation genomes, for 2 to 6 objectives.

#include "checkpoint/nsga3_codec_definitions.hpp"

namespace quorlane::checkpoint {

QUORLANE_NSGA3_CODEC_ALL_K(, Permutation, op::OrderCrossovers, op::OrderMutation)

}  // namespace quorlane::checkpoint
