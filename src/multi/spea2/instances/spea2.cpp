// SPEA2 over every list genome kind and real genomes for 2 to 6 objectives, compiled
// once here.

#include "multi/spea2/spea2_definitions.hpp"

namespace quorlane::multi::spea2 {

QUORLANE_MULTI_SPEA2_ALL_K(, Real, op::RealCrossover, op::RealMutation)
QUORLANE_MULTI_SPEA2_ALL_K(, Integer, op::ListCrossover, op::UniformMutation)
QUORLANE_MULTI_SPEA2_ALL_K(, Binary, op::ListCrossover, op::BitFlip)
QUORLANE_MULTI_SPEA2_ALL_K(, Permutation, op::OrderCrossovers, op::OrderMutation)
QUORLANE_MULTI_SPEA2_ALL_K(, AdaptiveReal, op::ListCrossover, op::SelfAdaptiveMutation)

}  // namespace quorlane::multi::spea2
