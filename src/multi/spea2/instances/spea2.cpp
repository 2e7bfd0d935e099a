// SPEA2 over every list genome kind and real genomes, compiled
// once here.

#include "multi/spea2/spea2_definitions.hpp"

namespace quorlane::multi::spea2 {

template class Spea2<Real, op::RealCrossover, op::RealMutation>;
template class Spea2<Integer, op::ListCrossover, op::UniformMutation>;
template class Spea2<Binary, op::ListCrossover, op::BitFlip>;
template class Spea2<Permutation, op::OrderCrossovers, op::OrderMutation>;
template class Spea2<AdaptiveReal, op::ListCrossover, op::SelfAdaptiveMutation>;

}  // namespace quorlane::multi::spea2
