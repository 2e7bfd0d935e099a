/*
 * Instantiates all of Ga for AdaptiveReal genomes with ListCrossover and SelfAdaptiveMutation.
 */
#include "algorithm/ga_definitions.hpp"

namespace quorlane::algorithm::ga {

template class Ga<AdaptiveReal, op::AnySelect, op::ListCrossover, op::SelfAdaptiveMutation>;

}  // namespace quorlane::algorithm::ga
