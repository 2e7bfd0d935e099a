#pragma once
// The NEAT settings of a run: the "neat" keys, with the defaults for omitted ones.

#include <cstdint>

#include "config/neat.hpp"
#include "neat/neat.hpp"

namespace quorlane::run {

// inputs and outputs come from the run's "network" genome, minimize from its one objective.
neat::NeatSettings neat_settings(const config::Neat& keys, std::uint64_t inputs, std::uint64_t outputs,
                                 bool minimize);

}  // namespace quorlane::run
