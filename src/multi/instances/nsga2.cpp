// NSGA-II over every list genome kind and real genomes.

#include "multi/nsga2_definitions.hpp"

namespace quorlane::multi {

template class Nsga2<Real, op::RealCrossover, op::RealMutation>;
template class Nsga2<Integer, op::ListCrossover, op::UniformMutation>;
template class Nsga2<Binary, op::ListCrossover, op::BitFlip>;
template class Nsga2<Permutation, op::OrderCrossovers, op::OrderMutation>;
template class Nsga2<AdaptiveReal, op::ListCrossover, op::SelfAdaptiveMutation>;

}  // namespace quorlane::multi
