#pragma once
// The pieces of "de" that a run builds from its record and the control slot builds
// again for a change: the strategy and the control of F and CR.

#include "algorithm/de.hpp"
#include "config/de.hpp"

namespace quorlane::run {

// The strategy and the control scheme from their records.
algorithm::de::Strategy de_strategy(const config::DeStrategy& strategy);
algorithm::de::Control de_control(const config::DeControl& control);

}  // namespace quorlane::run
