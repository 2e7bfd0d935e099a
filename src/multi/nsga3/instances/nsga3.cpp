// NSGA-III over every genome kind, compiled once here.

#include "multi/nsga3/nsga3_definitions.hpp"

namespace quorlane::multi::nsga3 {

template class Nsga3<Real, op::RealCrossover, op::RealMutation>;
template class Nsga3<Integer, op::ListCrossover, op::UniformMutation>;
template class Nsga3<Binary, op::ListCrossover, op::BitFlip>;
template class Nsga3<Permutation, op::OrderCrossovers, op::OrderMutation>;
template class Nsga3<AdaptiveReal, op::ListCrossover, op::SelfAdaptiveMutation>;

}  // namespace quorlane::multi::nsga3
