#pragma once
// The multi-objective generation loop: drives one multi-objective algorithm
// (NSGA-II and its kin: ask/tell over MultiFitness, with a population, a stored
// front, a set-aside list and three counters) from its first ask to a stop, and
// hands back a copy of the final front.
//
// Per generation: ask; evaluate (the whole ask through a source that evaluates
// populations, the Python fitness; otherwise genome by genome, on the worker pool
// when parallel); convert (a NaN becomes the invalid record, any other error ends
// the run); tell; the observers; the stop test. A target is refused before the
// first ask: a front has no single value to reach.
//
// A run drives every multi-objective algorithm through one type-erased holder per genome
// kind (run/any_front.hpp), so the engine is instantiated once for each, in
// run/any_front.cpp.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/ask.hpp"
#include "engine/front_outcome.hpp"
#include "engine/progress.hpp"
#include "engine/run_fitness.hpp"
#include "engine/stop_condition.hpp"
#include "engine/stop_reason.hpp"
#include "error.hpp"
#include "evaluation/generation.hpp"
#include "fitness.hpp"
#include "settings.hpp"

namespace quorlane::engine {

inline constexpr const char* multi_target_reason =
    "a target needs a single objective; stop a multi-objective run by generations, evaluations, time, stagnation "
    "or a custom condition";

template <class A>
class MultiEngine {
public:
    using Algorithm = A;
    using Genome = typename A::Genome;
    using Individual = typename A::Individual;
    using Record = typename Individual::Record;
    using Outcome = BasicFitnessOutcome<Record>;
    using Source = RunFitness<Genome, Outcome>;
    using View = FrontView<Individual>;
    using RunOutcome = FrontOutcome<Individual>;
    using Observer = std::function<void(const View&)>;
    using CheckpointHook = std::function<Status(const A&)>;
    using AbortFlag = std::shared_ptr<const std::atomic<bool>>;

    // The fitness source is borrowed for the life of the engine.
    MultiEngine(A algorithm, const Source& fitness) : algorithm_(std::move(algorithm)), fitness_(&fitness) {}

    MultiEngine stop_when(StopCondition condition) && {
        stop_ = stop_ ? StopCondition::or_(std::move(*stop_), std::move(condition)) : std::move(condition);
        return std::move(*this);
    }
    MultiEngine abort_on(AbortFlag flag) && {
        abort_ = std::move(flag);
        return std::move(*this);
    }
    // Genome by genome on the worker pool; a source that evaluates populations
    // decides that itself.
    MultiEngine parallel(bool on) && {
        parallel_ = on;
        return std::move(*this);
    }
    MultiEngine observe(Observer observer) && {
        observers_.push_back(std::move(observer));
        return std::move(*this);
    }

    // Saves after a tell, once the observers have seen it: at the stop, and when the
    // generation is a multiple of `every` (so a fresh run first saves at generation 0).
    // Replaces an earlier hook; an interval of 0 is refused by run.
    MultiEngine checkpoint(std::uint64_t every, CheckpointHook hook) && {
        checkpoint_ = std::move(hook);
        checkpoint_every_ = every;
        return std::move(*this);
    }

    // Runs to a stop and returns the outcome, or the first error met.
    Result<RunOutcome> run();

    const A& algorithm() const { return algorithm_; }
    std::uint64_t idle_generations() const { return idle_; }

private:
    using Clock = std::chrono::steady_clock;

    Status evaluate(const core::Ask<Individual>& ask);
    Progress progress(Duration elapsed) const;
    std::optional<StopReason> stop_test(const Progress& progress) const;
    RunOutcome outcome(const Progress& progress, StopReason reason) const;

    A algorithm_;
    const Source* fitness_;
    std::optional<StopCondition> stop_;
    std::vector<Observer> observers_;
    AbortFlag abort_;
    CheckpointHook checkpoint_;
    std::uint64_t checkpoint_every_ = 0;
    bool parallel_ = false;
    std::uint64_t idle_ = 0;

    // Emptied, not freed, every generation.
    std::vector<Result<Record>> results_;
    std::vector<Record> values_;
};

template <class A>
Result<typename MultiEngine<A>::RunOutcome> MultiEngine<A>::run() {
    if (!stop_ && !abort_) return fail(Error::missing_setting("stop_when"));
    if (stop_) {
        if (Status valid = stop_->validate(); !valid) return fail(std::move(valid).error());
        if (stop_->has_target()) return fail(Error::invalid_setting("stop_when", multi_target_reason));
    }
    if (checkpoint_)
        if (Status ok = settings::check_at_least_1_generation("checkpoint_every", checkpoint_every_); !ok)
            return fail(std::move(ok).error());

    // Only a restored algorithm can meet a stop rule before its first generation.
    if (algorithm_.evaluations() != 0) {
        const Progress before = progress(Duration{});
        if (std::optional<StopReason> reason = stop_test(before)) return outcome(before, *reason);
    }

    const Clock::time_point start = Clock::now();
    for (;;) {
        const core::Ask<Individual> ask = algorithm_.ask();
        if (Status evaluated = evaluate(ask); !evaluated) return fail(std::move(evaluated).error());

        values_.clear();
        for (Result<Record>& entry : results_) {
            if (entry) {
                values_.push_back(*entry);
            } else if (entry.error().kind() == Error::Kind::NanFitness) {
                values_.push_back(Record::invalid(algorithm_.objective_count()));
            } else {
                Error error = std::move(entry.error());
                results_.clear();
                return fail(std::move(error));
            }
        }
        results_.clear();

        if (Status told = algorithm_.tell(std::span<const Record>(values_)); !told)
            return fail(std::move(told).error());
        idle_ = values_.empty() ? idle_ + 1 : 0;

        const Progress now = progress(Duration::from(Clock::now() - start));
        if (!observers_.empty()) {
            const View view{algorithm_.population(), algorithm_.front(), algorithm_.discarded(), now,
                            algorithm_.objective_count()};
            for (const Observer& observer : observers_) observer(view);
        }
        const std::optional<StopReason> reason = stop_test(now);
        if (checkpoint_ && (reason || now.generation % checkpoint_every_ == 0))
            if (Status saved = checkpoint_(algorithm_); !saved) return fail(std::move(saved).error());
        if (reason) return outcome(now, *reason);
    }
}

template <class A>
Status MultiEngine<A>::evaluate(const core::Ask<Individual>& ask) {
    if (fitness_->evaluates_population()) return evaluation::evaluate_batch(ask, *fitness_, results_);
    evaluation::evaluate_each(ask, parallel_, *fitness_, results_);
    return {};
}

template <class A>
Progress MultiEngine<A>::progress(Duration elapsed) const {
    Progress p;
    p.elapsed = elapsed;
    p.generation = algorithm_.generation();
    p.evaluations = algorithm_.evaluations();
    p.last_improvement = algorithm_.last_improvement();
    p.minimize = false;
    return p;
}

// First match wins: aborted, the condition, stalled.
template <class A>
std::optional<StopReason> MultiEngine<A>::stop_test(const Progress& p) const {
    if (abort_ && abort_->load(std::memory_order_relaxed)) return StopReason::Aborted;
    if (stop_)
        if (std::optional<StopReason> reason = stop_->check(p)) return reason;
    return stall_check(stop_ ? &*stop_ : nullptr, idle_);
}

template <class A>
typename MultiEngine<A>::RunOutcome MultiEngine<A>::outcome(const Progress& p, StopReason reason) const {
    const auto front = algorithm_.front();
    return RunOutcome{std::vector<Individual>(front.begin(), front.end()), p.elapsed, p.generation, p.evaluations,
                      reason};
}

}  // namespace quorlane::engine
