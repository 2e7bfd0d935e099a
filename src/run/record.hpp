#pragma once
// What a run gives back: a refusal (the text the user sees, before anything ran),
// the library error that ended a run, or the result record of a finished run.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/progress.hpp"
#include "engine/stop_reason.hpp"
#include "error.hpp"
#include "fitness.hpp"
#include "genome/adaptive_real.hpp"
#include "genome/binary.hpp"

namespace quorlane::run {

// The genome of each kind a run can end with: real, integer, permutation, bit
// string, self-adaptive real.
using BestGenome = std::variant<std::vector<double>, std::vector<std::int64_t>, std::vector<std::uint64_t>,
                                BinaryGenome, AdaptiveRealGenome>;

struct RunRecord {
    BestGenome best_genome;
    std::optional<Fitness> best;  // absent while the best individual has none
    std::uint64_t generations = 0;
    std::uint64_t evaluations = 0;
    engine::Duration elapsed;
    engine::StopReason reason = engine::StopReason::Aborted;
};

struct Refusal {
    std::string message;
};

using Finished = std::variant<Refusal, Error, RunRecord>;

}  // namespace quorlane::run
