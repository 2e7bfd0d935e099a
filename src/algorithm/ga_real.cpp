/*
 * Instantiates all of Ga for Real genomes with RealCrossover and RealMutation.
 */
#include "algorithm/ga_definitions.hpp"

namespace quorlane::algorithm::ga {

template class Ga<Real, op::AnySelect, op::RealCrossover, op::RealMutation>;

}  // namespace quorlane::algorithm::ga
