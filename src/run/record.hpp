#pragma once
// What a run gives back: a refusal (the text the user sees, before anything ran),
// the library error that ended a run, or the result record of a finished run (its
// best, or its final front).

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "algorithm/continuation/stage.hpp"
#include "engine/progress.hpp"
#include "engine/stop_reason.hpp"
#include "error.hpp"
#include "fitness.hpp"
#include "genome/adaptive_real.hpp"
#include "genome/binary.hpp"
#include "gp/tree.hpp"
#include "neat/network/genome.hpp"

namespace quorlane::run {

// The genome of each kind a run can end with: real, integer, permutation, bit
// string, self-adaptive real, NEAT network, GP tree.
using BestGenome = std::variant<std::vector<double>, std::vector<std::int64_t>, std::vector<std::uint64_t>,
                                BinaryGenome, AdaptiveRealGenome, neat::NeatNetwork, gp::Tree>;

struct RunRecord {
    BestGenome best_genome;
    std::optional<Fitness> best;  // absent while the best individual has none
    std::uint64_t generations = 0;
    std::uint64_t evaluations = 0;
    engine::Duration elapsed;
    engine::StopReason reason = engine::StopReason::Aborted;
    // A continuation's finished stages, in order; absent for other algorithms.
    std::optional<std::vector<algorithm::continuation::StageRecord>> stages;
};

// The final front of a multi-objective run: the members' genomes, their objective
// values row after row (K a row) and their violations; a member without a valid
// evaluation has NaN throughout.
using FrontGenomes =
    std::variant<std::vector<std::vector<double>>, std::vector<std::vector<std::int64_t>>,
                 std::vector<std::vector<std::uint64_t>>, std::vector<BinaryGenome>, std::vector<AdaptiveRealGenome>,
                 std::vector<gp::Tree>>;

struct FrontRecord {
    FrontGenomes genomes;
    std::size_t objectives = 0;
    std::vector<double> values;
    std::vector<double> violations;
    std::uint64_t generations = 0;
    std::uint64_t evaluations = 0;
    engine::Duration elapsed;
    engine::StopReason reason = engine::StopReason::Aborted;
};

struct Refusal {
    std::string message;
};

using Finished = std::variant<Refusal, Error, RunRecord, FrontRecord>;

}  // namespace quorlane::run
