#pragma once
// The save entry: what the engine's checkpoint hook calls at the end of a pass. It
// writes nothing while an exception of the host's callbacks waits to be raised
// (the file keeps the last state saved before it); otherwise it saves the settings
// text and the algorithm at the run's checkpoint path. A failure ends the run.

#include "checkpoint/saved.hpp"
#include "internal_failure.hpp"
#include "run/hooks.hpp"
#include "run/request.hpp"

namespace quorlane::run {

template <checkpoint::Saveable A>
Status save_entry(const Hooks& hooks, const CheckpointPlan& plan, const A& algorithm) {
    if (hooks.error_pending()) return {};
    QUORLANE_ENSURE(plan.checkpoint.has_value(), "the checkpoint hook is installed only with a path");
    return checkpoint::save(*plan.checkpoint, plan.settings, algorithm);
}

// The save entry of a type-erased holder's algorithm: nothing for a type without a codec.
template <class A>
Status save_held(const Hooks& hooks, const CheckpointPlan& plan, const A& algorithm) {
    if constexpr (checkpoint::Saveable<A>) return save_entry(hooks, plan, algorithm);
    else return {};
}

}  // namespace quorlane::run
