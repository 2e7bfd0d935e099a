#pragma once
// Folder algorithm/continuation/ (layer 4, algorithms): a staged run of one gradient
// method. Uses the inner methods beside it (first_order/, lbfgsb/, mma/) and the layers
// below; the stage callbacks reach it as abstract hooks that the host implements.
//
// A `Continuation` runs its inner method (FirstOrder, Lbfgsb or Mma) through a fixed
// number of stages. A stage ends when the inner method converges or when it has run
// the stage's budget of generations; the stage is then recorded, `on_stage_finished`
// hears of it, and, while stages remain, the inner method is prepared to go on from
// its point (re-evaluating it first, since the callbacks may have changed the problem)
// and `on_stage` is told the new index. After the last stage the continuation is
// finished, which the engine reports as converged. The engine drives the inner method
// exactly as alone: the continuation adds no ask or tell of its own, only the stage
// step after each tell (advance_stage) and the call of `on_stage` when a run starts.

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "algorithm/continuation/stage.hpp"
#include "algorithm/first_order/first_order.hpp"
#include "algorithm/lbfgsb/lbfgsb.hpp"
#include "algorithm/mma/mma.hpp"
#include "core/ask.hpp"
#include "core/ask_tell.hpp"
#include "error.hpp"
#include "fitness.hpp"

namespace quorlane::algorithm::continuation {

// The three inner methods, each with its stage readouts and preparation.
template <class Inner>
concept InnerMethod = core::AskTell<Inner> && core::WantsExtras<Inner> &&
                      requires(Inner& method, const Inner& view, bool restart) {
                          { view.asked() } -> std::same_as<bool>;
                          { method.begin_stage(restart) };
                      };

bool inner_converged(const first_order::FirstOrder& method);
bool inner_converged(const lbfgsb::Lbfgsb& method);
bool inner_converged(const mma::Mma& method);

template <InnerMethod Inner>
class Continuation;

template <InnerMethod Inner>
class ContinuationBuilder {
public:
    explicit ContinuationBuilder(Inner inner) : inner_(std::move(inner)) {}

    ContinuationBuilder& stages(std::uint64_t count) {
        stages_ = count;
        return *this;
    }
    ContinuationBuilder& generations(std::uint64_t budget) {
        generations_ = budget;
        return *this;
    }
    ContinuationBuilder& keep(Keep keep) {
        keep_ = keep;
        return *this;
    }
    ContinuationBuilder& on_stage(StageHookPtr hook) {
        on_stage_ = std::move(hook);
        return *this;
    }
    ContinuationBuilder& on_stage_finished(StageFinishedHookPtr hook) {
        on_stage_finished_ = std::move(hook);
        return *this;
    }

    // Checks in order: `stages` given, `stages` at least 1, a budget of at least 1,
    // `on_stage` given.
    Result<Continuation<Inner>> build() &&;

private:
    Inner inner_;
    std::optional<std::uint64_t> stages_;
    std::optional<std::uint64_t> generations_;
    Keep keep_ = Keep::State;
    StageHookPtr on_stage_;
    StageFinishedHookPtr on_stage_finished_;
};

// The staging a continuation keeps beside its inner method, in the order it is saved;
// the stage hooks are not part of it.
struct ContinuationStaging {
    std::uint64_t stages = 1;
    std::optional<std::uint64_t> generations{};
    Keep keep = Keep::State;
    std::uint64_t stage = 0;
    std::uint64_t start_generation = 0;
    std::uint64_t start_evaluations = 0;
    std::vector<StageRecord> records{};
    bool finished = false;
};

template <InnerMethod Inner>
class Continuation {
public:
    using Genome = typename Inner::Genome;
    using Individual = typename Inner::Individual;

    // The engine's protocol, passed through to the inner method.
    Status set_provides(const Provides& provides) { return inner_.set_provides(provides); }
    WantedExtras wanted_extras() const { return inner_.wanted_extras(); }
    core::Ask<Individual> ask() { return inner_.ask(); }
    Status tell(std::span<const Fitness> values) { return inner_.tell(values); }
    Status tell_evaluations(const Evaluations& evaluations) { return inner_.tell_evaluations(evaluations); }

    const Individual* best() const { return inner_.best(); }
    std::uint64_t generation() const { return inner_.generation(); }
    std::uint64_t evaluations() const { return inner_.evaluations(); }
    std::uint64_t last_improvement() const { return inner_.last_improvement(); }
    bool minimize() const { return inner_.minimize(); }
    std::span<const Individual> population() const { return inner_.population(); }
    std::span<const Individual> second_list() const
        requires core::HasSecondList<Inner>
    {
        return inner_.second_list();
    }

    // The run's convergence is the end of the last stage; the inner method's own
    // convergence only ends a stage.
    bool converged() const { return finished_; }

    // At the start of every run (resumed ones too): `on_stage` with the current index.
    Status start_run();
    // After every successful tell of the inner method: ends the stage when its method
    // converged or its budget is used, and starts the next one.
    Status advance_stage();

    ContinuationStaging staging() const {
        return {.stages = stage_count_,
                .generations = budget_,
                .keep = keep_,
                .stage = stage_,
                .start_generation = stage_start_generations_,
                .start_evaluations = stage_start_evaluations_,
                .records = records_,
                .finished = finished_};
    }
    // Without stage hooks: a resumed run copies them from the one its settings built.
    static Continuation from_state(Inner inner, ContinuationStaging staging) {
        Continuation made(std::move(inner), staging.stages, staging.generations, staging.keep, nullptr, nullptr);
        made.stage_ = staging.stage;
        made.stage_start_generations_ = staging.start_generation;
        made.stage_start_evaluations_ = staging.start_evaluations;
        made.records_ = std::move(staging.records);
        made.finished_ = staging.finished;
        return made;
    }

    // Gives this continuation the stage hooks of `source` (either may be absent).
    void copy_stage_hooks(const Continuation& source) {
        on_stage_ = source.on_stage_;
        on_stage_finished_ = source.on_stage_finished_;
    }

    const Inner& inner() const { return inner_; }
    // The inner method for the control handle's changes, which hold across stages.
    Inner& inner_for_change() { return inner_; }
    std::span<const StageRecord> stages() const { return records_; }
    std::uint64_t stage_count() const { return stage_count_; }
    std::optional<std::uint64_t> budget() const { return budget_; }
    Keep keep() const { return keep_; }
    std::uint64_t stage() const { return stage_; }
    bool finished() const { return finished_; }
    bool has_on_stage() const { return on_stage_ != nullptr; }

private:
    friend class ContinuationBuilder<Inner>;
    Continuation(Inner inner, std::uint64_t stages, std::optional<std::uint64_t> budget, Keep keep,
                 StageHookPtr on_stage, StageFinishedHookPtr on_stage_finished);

    Inner inner_;
    std::uint64_t stage_count_;
    std::optional<std::uint64_t> budget_;
    Keep keep_;
    std::uint64_t stage_ = 0;
    std::uint64_t stage_start_generations_ = 0;
    std::uint64_t stage_start_evaluations_ = 0;
    std::vector<StageRecord> records_;
    bool finished_ = false;
    StageHookPtr on_stage_;
    StageFinishedHookPtr on_stage_finished_;
};

extern template class ContinuationBuilder<first_order::FirstOrder>;
extern template class ContinuationBuilder<lbfgsb::Lbfgsb>;
extern template class ContinuationBuilder<mma::Mma>;
extern template class Continuation<first_order::FirstOrder>;
extern template class Continuation<lbfgsb::Lbfgsb>;
extern template class Continuation<mma::Mma>;

}  // namespace quorlane::algorithm::continuation
