// NSGA-II over real genomes for 2 to 6 objectives, with the front rebuilds of that
// genome for every position source.

#include "multi/nsga2_definitions.hpp"

namespace quorlane::multi {

QUORLANE_MULTI_STORE_FRONT_ALL_K(, Real::Genome)
QUORLANE_MULTI_NSGA2_ALL_K(, Real, op::RealCrossover, op::RealMutation)

}  // namespace quorlane::multi
