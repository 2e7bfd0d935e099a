// The island model of differential-evolution islands, and its engine.

#include "algorithm/islands_definitions.hpp"
#include "algorithm/islands_engine.hpp"

namespace quorlane::algorithm::islands {

template class Islands<de::De>;

}  // namespace quorlane::algorithm::islands

QUORLANE_INSTANTIATE_ENGINE(quorlane::algorithm::islands::DeIslands)
