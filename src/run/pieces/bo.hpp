#pragma once
// The pieces of "bo" that a run builds from its record and the control slot builds
// again for a change: the acquisition and the fantasy's liar.

#include <optional>

#include "algorithm/bo/bo.hpp"
#include "config/bo.hpp"
#include "config/enums.hpp"

namespace quorlane::run {

// The acquisition from its record.
algorithm::bo::Acquisition bo_acquisition(const config::Acquisition& given);
// The liar of a fantasy (none for the believer).
std::optional<algorithm::bo::Liar> liar_of(config::Fantasy fantasy);

}  // namespace quorlane::run
