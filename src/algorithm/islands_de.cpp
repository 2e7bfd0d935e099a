// The island model of differential-evolution islands.

#include "algorithm/islands_definitions.hpp"

namespace quorlane::algorithm::islands {

template class Islands<de::De>;

}  // namespace quorlane::algorithm::islands
