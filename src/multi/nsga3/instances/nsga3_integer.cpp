// NSGA-III over integer genomes for 2 to 6 objectives.

#include "multi/nsga3/nsga3_definitions.hpp"

namespace quorlane::multi::nsga3 {

QUORLANE_MULTI_NSGA3_ALL_K(, Integer, op::ListCrossover, op::UniformMutation)

}  // namespace quorlane::multi::nsga3
