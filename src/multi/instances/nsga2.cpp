// NSGA-II over every list genome kind and real genomes for 2 to 6 objectives, with the
// front rebuilds of those genomes for every position source.

#include "multi/nsga2_definitions.hpp"

namespace quorlane::multi {

QUORLANE_MULTI_STORE_FRONT(, Real::Genome)
QUORLANE_MULTI_STORE_FRONT(, Integer::Genome)
QUORLANE_MULTI_STORE_FRONT(, Binary::Genome)
QUORLANE_MULTI_STORE_FRONT(, Permutation::Genome)
QUORLANE_MULTI_STORE_FRONT(, AdaptiveReal::Genome)
QUORLANE_MULTI_NSGA2_ALL_K(, Real, op::RealCrossover, op::RealMutation)
QUORLANE_MULTI_NSGA2_ALL_K(, Integer, op::ListCrossover, op::UniformMutation)
QUORLANE_MULTI_NSGA2_ALL_K(, Binary, op::ListCrossover, op::BitFlip)
QUORLANE_MULTI_NSGA2_ALL_K(, Permutation, op::OrderCrossovers, op::OrderMutation)
QUORLANE_MULTI_NSGA2_ALL_K(, AdaptiveReal, op::ListCrossover, op::SelfAdaptiveMutation)

}  // namespace quorlane::multi
