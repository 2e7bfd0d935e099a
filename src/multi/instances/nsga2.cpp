// NSGA-II over every list genome kind and real genomes, with the
// front rebuilds of those genomes for every position source.

#include "multi/nsga2_definitions.hpp"

namespace quorlane::multi {

QUORLANE_MULTI_STORE_FRONT(, Real::Genome)
QUORLANE_MULTI_STORE_FRONT(, Integer::Genome)
QUORLANE_MULTI_STORE_FRONT(, Binary::Genome)
QUORLANE_MULTI_STORE_FRONT(, Permutation::Genome)
QUORLANE_MULTI_STORE_FRONT(, AdaptiveReal::Genome)
template class Nsga2<Real, op::RealCrossover, op::RealMutation>;
template class Nsga2<Integer, op::ListCrossover, op::UniformMutation>;
template class Nsga2<Binary, op::ListCrossover, op::BitFlip>;
template class Nsga2<Permutation, op::OrderCrossovers, op::OrderMutation>;
template class Nsga2<AdaptiveReal, op::ListCrossover, op::SelfAdaptiveMutation>;

}  // namespace quorlane::multi
