// The genetic algorithm over every list genome kind and real genomes, compiled once
// here (trees: ga_tree.cpp).

#include "algorithm/ga_definitions.hpp"

namespace quorlane::algorithm::ga {

template class Ga<Real, op::AnySelect, op::RealCrossover, op::RealMutation>;
template class Ga<Integer, op::AnySelect, op::ListCrossover, op::UniformMutation>;
template class Ga<Binary, op::AnySelect, op::ListCrossover, op::BitFlip>;
template class Ga<Permutation, op::AnySelect, op::OrderCrossovers, op::OrderMutation>;
template class Ga<AdaptiveReal, op::AnySelect, op::ListCrossover, op::SelfAdaptiveMutation>;

}  // namespace quorlane::algorithm::ga
