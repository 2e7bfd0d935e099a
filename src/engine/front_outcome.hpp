#pragma once
// What a multi-objective run hands back when it stops, and what its observers see
// after each generation.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/progress.hpp"
#include "engine/stop_reason.hpp"

namespace quorlane::engine {

// Borrowed for the duration of one observer call.
template <class Individual>
struct FrontView {
    std::span<const Individual> population;
    std::span<const Individual> front;
    std::span<const Individual> set_aside;
    const Progress& progress;
    std::size_t objectives = 0;  // values per evaluation
};

template <class Individual>
struct FrontOutcome {
    std::vector<Individual> front;  // copies of the final front's members, in its order
    Duration elapsed;               // zero when the run stopped before its first generation
    std::uint64_t generations = 0;
    std::uint64_t evaluations = 0;
    StopReason reason = StopReason::Aborted;
};

}  // namespace quorlane::engine
