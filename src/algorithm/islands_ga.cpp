// The island models of genetic-algorithm islands, one per list genome kind.

#include "algorithm/islands_definitions.hpp"

namespace quorlane::algorithm::islands {

template class Islands<ga::RealGa>;
template class Islands<ga::IntegerGa>;
template class Islands<ga::BinaryGa>;
template class Islands<ga::PermutationGa>;
template class Islands<ga::AdaptiveRealGa>;

}  // namespace quorlane::algorithm::islands
