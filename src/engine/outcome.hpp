#pragma once
// What a run hands back when it stops, and what the observers see after each step.

#include <cstdint>
#include <span>

#include "engine/evaluation_cache.hpp"
#include "engine/progress.hpp"
#include "engine/stop_reason.hpp"

namespace quorlane::engine {

template <class Individual>
struct Outcome {
    Individual best;          // a copy of the algorithm's best, genome included
    Duration elapsed;         // zero when the run stopped before its first step
    std::uint64_t generations = 0;
    std::uint64_t evaluations = 0;
    EvaluationPayload payload;  // the cached payload of the best genome, if any
    StopReason reason = StopReason::Aborted;
};

// Borrowed for the duration of one observer call.
template <class Individual, class Genome>
struct GenerationView {
    std::span<const Individual> population;
    std::span<const Individual> second_list;  // empty for algorithms that keep none
    const Individual& best;
    const Progress& progress;
    const EvaluationCache<Genome>& cache;
};

}  // namespace quorlane::engine
