#pragma once
// The sense of one objective, which the configuration names and the multi-objective
// algorithms and indicators orient their points by. Layer 1 (model): it is a value
// beside the fitness records, below both the records read from JSON and the algorithms.

#include <cstdint>

namespace quorlane {

// "maximize", "minimize", in the order of their names.
enum class Objective : std::uint8_t { Maximize, Minimize };

}  // namespace quorlane
