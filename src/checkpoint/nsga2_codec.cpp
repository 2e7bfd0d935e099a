// The NSGA-II codec over every list genome kind and real genomes.

#include "checkpoint/nsga2_codec_definitions.hpp"

namespace quorlane::checkpoint {

QUORLANE_NSGA2_CODEC_ALL()

}  // namespace quorlane::checkpoint
