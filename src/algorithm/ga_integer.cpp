/*
 * Instantiates all of Ga for Integer genomes with ListCrossover and UniformMutation.
 */
#include "algorithm/ga_definitions.hpp"

namespace quorlane::algorithm::ga {

template class Ga<Integer, op::AnySelect, op::ListCrossover, op::UniformMutation>;

}  // namespace quorlane::algorithm::ga
