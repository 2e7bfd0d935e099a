// The stage step of a continuation and its three instantiations.

#include "algorithm/continuation/continuation.hpp"
#include "settings.hpp"

namespace quorlane::algorithm::continuation {

bool inner_converged(const first_order::FirstOrder& method) {
    // Stopped with no restart left; a method with restarts left restarts first.
    return method.stop_due();
}
bool inner_converged(const lbfgsb::Lbfgsb& method) { return method.is_converged(); }
bool inner_converged(const mma::Mma& method) { return method.converged(); }

// Callable only on an rvalue, because it moves the inner method and both hooks out and leaves the
// builder spent. A missing `on_stage_finished` is accepted and stays null.
template <InnerMethod Inner>
Result<Continuation<Inner>> ContinuationBuilder<Inner>::build() && {
    if (!stages_) return fail(Error::missing_setting("stages"));
    if (Status ok = settings::check_at_least_1_got_0("stages", *stages_); !ok) return fail(std::move(ok).error());
    // Without a budget this check is skipped, and a stage then ends only by convergence.
    if (generations_ && *generations_ == 0)
        return fail(Error::invalid_setting("generations", "a stage's budget must be at least 1 generation, got 0"));
    if (!on_stage_) return fail(Error::missing_setting("on_stage"));
    return Continuation<Inner>(std::move(inner_), *stages_, generations_, keep_, std::move(on_stage_),
                               std::move(on_stage_finished_));
}

// `inner_` is declared first and so initialized first, which lets the two baselines read the
// counters from the member rather than from the moved-from parameter. An inner method that has
// already run is therefore not charged for its earlier generations.
template <InnerMethod Inner>
Continuation<Inner>::Continuation(Inner inner, std::uint64_t stages, std::optional<std::uint64_t> budget, Keep keep,
                                  StageHookPtr on_stage, StageFinishedHookPtr on_stage_finished)
    : inner_(std::move(inner)),
      stage_count_(stages),
      budget_(budget),
      keep_(keep),
      stage_start_generations_(inner_.generation()),
      stage_start_evaluations_(inner_.evaluations()),
      on_stage_(std::move(on_stage)),
      on_stage_finished_(std::move(on_stage_finished)) {
    // The count comes from the user; the records grow as stages end, so a huge count
    // reserves nothing it does not use.
    if (stages <= 4096) records_.reserve(stages);
}

template <InnerMethod Inner>
Status Continuation<Inner>::start_run() {
    // `from_state` leaves the hooks null, so a restored continuation needs `copy_stage_hooks`
    // before this call.
    if (!on_stage_) return fail(Error::missing_setting("on_stage"));
    return on_stage_->on_stage(stage_);
}

template <InnerMethod Inner>
Status Continuation<Inner>::advance_stage() {
    if (finished_) return {};
    const bool converged = inner_converged(inner_);
    const std::uint64_t generations = inner_.generation() - stage_start_generations_;
    // With a budget of 50 and a stage begun at generation 120, the stage goes on at 169 (49 < 50)
    // and ends at 170. If convergence falls on that same tell, it takes precedence and `by_budget`
    // is false.
    if (!converged && (!budget_ || generations < *budget_)) return {};

    StageRecord record{.index = stage_,
                       .generations = generations,
                       .evaluations = inner_.evaluations() - stage_start_evaluations_,
                       .by_budget = !converged};
    if (const Individual* best = inner_.best(); best != nullptr && best->fitness) {
        record.best_fitness = best->fitness->value;
        // NaN differs from itself, so a NaN fitness leaves the violation at 0.
        if (record.best_fitness == record.best_fitness) record.violation = best->fitness->violation;
    }
    records_.push_back(record);

    if (on_stage_finished_) {
        const std::span<const Individual> members = inner_.population();
        std::span<const double> point;
        // An empty population gives the hook an empty span.
        if (!members.empty()) point = members.front().genome;
        on_stage_finished_->on_stage_finished(records_.back(), point);
    }

    // With 3 stages, index 2 is the last: `stage_` stays at 2 and no further `on_stage` call
    // follows.
    if (stage_ + 1 >= stage_count_) {
        finished_ = true;
        return {};
    }
    ++stage_;
    stage_start_generations_ = inner_.generation();
    stage_start_evaluations_ = inner_.evaluations();
    if (inner_.asked()) return fail(Error::reevaluation_out_of_turn());
    // `Keep::Point` passes true, asking for a restart from the point; `Keep::State` passes false.
    inner_.begin_stage(keep_ == Keep::Point);
    if (!on_stage_) return fail(Error::missing_setting("on_stage"));
    return on_stage_->on_stage(stage_);
}

// The member definitions live in this source file, so another inner method needs its
// instantiations here, the matching extern declarations in the header and an `inner_converged`
// overload.
template class ContinuationBuilder<first_order::FirstOrder>;
template class ContinuationBuilder<lbfgsb::Lbfgsb>;
template class ContinuationBuilder<mma::Mma>;
template class Continuation<first_order::FirstOrder>;
template class Continuation<lbfgsb::Lbfgsb>;
template class Continuation<mma::Mma>;

}  // namespace quorlane::algorithm::continuation
