/*
 * Instantiates all of Ga for Permutation genomes with OrderCrossovers and OrderMutation.
 */
#include "algorithm/ga_definitions.hpp"

namespace quorlane::algorithm::ga {

template class Ga<Permutation, op::AnySelect, op::OrderCrossovers, op::OrderMutation>;

}  // namespace quorlane::algorithm::ga
