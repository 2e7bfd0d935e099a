// NSGA-III over every genome kind for 2 to 6 objectives, compiled once here.

#include "multi/nsga3/nsga3_definitions.hpp"

namespace quorlane::multi::nsga3 {

QUORLANE_MULTI_NSGA3_ALL_K(, Real, op::RealCrossover, op::RealMutation)
QUORLANE_MULTI_NSGA3_ALL_K(, Integer, op::ListCrossover, op::UniformMutation)
QUORLANE_MULTI_NSGA3_ALL_K(, Binary, op::ListCrossover, op::BitFlip)
QUORLANE_MULTI_NSGA3_ALL_K(, Permutation, op::OrderCrossovers, op::OrderMutation)
QUORLANE_MULTI_NSGA3_ALL_K(, AdaptiveReal, op::ListCrossover, op::SelfAdaptiveMutation)

}  // namespace quorlane::multi::nsga3
