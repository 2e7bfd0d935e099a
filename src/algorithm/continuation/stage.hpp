#pragma once
// The stage vocabulary of a continuation, apart from its inner methods: what the
// inner method keeps across stages, the record of a finished stage, and the two hooks
// through which the host hears of stages.

#include <cstdint>
#include <limits>
#include <memory>
#include <span>

#include "error.hpp"

namespace quorlane::algorithm::continuation {

// What the inner method carries from one stage to the next: its whole search state,
// or only its point.
enum class Keep : std::uint8_t { State, Point };

// One finished stage.
struct StageRecord {
    std::uint64_t index = 0;
    std::uint64_t generations = 0;  // inner generations during the stage
    std::uint64_t evaluations = 0;  // inner evaluations during the stage
    double best_fitness = std::numeric_limits<double>::quiet_NaN();  // NaN: no evaluated best
    double violation = 0.0;
    bool by_budget = false;  // ended by the budget, the inner method not converged
};

// The host's `on_stage`: called with the index of the stage that starts; an error
// ends the run.
class StageHook {
public:
    virtual ~StageHook() = default;
    virtual Status on_stage(std::uint64_t index) = 0;
};

// The host's `on_stage_finished`: called with the record of the stage that ended and
// the inner method's current point. It cannot fail the stage step: the host keeps
// its failures and reports them at the next `on_stage` or after the run.
class StageFinishedHook {
public:
    virtual ~StageFinishedHook() = default;
    virtual void on_stage_finished(const StageRecord& record, std::span<const double> point) = 0;
};

using StageHookPtr = std::shared_ptr<StageHook>;
using StageFinishedHookPtr = std::shared_ptr<StageFinishedHook>;

}  // namespace quorlane::algorithm::continuation
