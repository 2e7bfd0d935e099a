/*
 * Instantiates all of Ga for Binary genomes with ListCrossover and BitFlip.
 */
#include "algorithm/ga_definitions.hpp"

namespace quorlane::algorithm::ga {

template class Ga<Binary, op::AnySelect, op::ListCrossover, op::BitFlip>;

}  // namespace quorlane::algorithm::ga
