// The island models of genetic-algorithm islands, one per list genome kind, and
// their engines.

#include "algorithm/islands_definitions.hpp"
#include "algorithm/islands_engine.hpp"

namespace quorlane::algorithm::islands {

template class Islands<ga::RealGa>;
template class Islands<ga::IntegerGa>;
template class Islands<ga::BinaryGa>;
template class Islands<ga::PermutationGa>;
template class Islands<ga::AdaptiveRealGa>;

}  // namespace quorlane::algorithm::islands

QUORLANE_INSTANTIATE_ENGINE(quorlane::algorithm::islands::RealGaIslands)
QUORLANE_INSTANTIATE_ENGINE(quorlane::algorithm::islands::IntegerGaIslands)
QUORLANE_INSTANTIATE_ENGINE(quorlane::algorithm::islands::BinaryGaIslands)
QUORLANE_INSTANTIATE_ENGINE(quorlane::algorithm::islands::PermutationGaIslands)
QUORLANE_INSTANTIATE_ENGINE(quorlane::algorithm::islands::AdaptiveRealGaIslands)
