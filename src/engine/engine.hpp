#pragma once
// Folder engine/ (layer 5, driving): the generation loop, stop conditions, the
// evaluation cache and the fitness-source interface. Uses core/ (layer 2) and the
// layers below, and evaluation/ beside it; concrete algorithms reach it only as
// template arguments.
//
// The engine drives one single-objective algorithm from its current state to a
// stop: ask, evaluate the asked genomes, tell, report to the observers, test
// the stop rules, hand over to the control hooks, save checkpoints.
//
// It is a template over the algorithm (see ask_tell.hpp for what an algorithm
// offers) and the fitness source (run_fitness.hpp). A run drives every
// single-objective algorithm through run::AnyAlgorithm, so the engine of a run is
// instantiated once per genome kind (run/drive.cpp).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/ask.hpp"
#include "core/ask_tell.hpp"
#include "engine/evaluation_cache.hpp"
#include "core/genome_keys.hpp"
#include "engine/outcome.hpp"
#include "engine/progress.hpp"
#include "engine/run_fitness.hpp"
#include "engine/stop_condition.hpp"
#include "engine/stop_reason.hpp"
#include "error.hpp"
#include "evaluation/parallel.hpp"
#include "evaluation/serial.hpp"
#include "fitness.hpp"
#include "internal_failure.hpp"
#include "settings.hpp"

namespace quorlane::engine {

template <core::AskTell A, class F = RunFitness<typename A::Genome>>
    requires GenomeFitness<F, typename A::Genome>
class Engine {
public:
    using Algorithm = A;
    using Genome = typename A::Genome;
    using Individual = typename A::Individual;
    using View = GenerationView<Individual, Genome>;
    using RunOutcome = Outcome<Individual>;

    // An observer cannot fail or stop the run itself; it stops it through the
    // abort flag.
    using Observer = std::function<void(const View&)>;
    using ControlHook = std::function<Status(A&, const Progress&)>;
    using CheckpointHook = std::function<Status(const A&)>;
    using AbortFlag = std::shared_ptr<const std::atomic<bool>>;

    // The fitness source is borrowed for the life of the engine.
    Engine(A algorithm, const F& fitness) : algorithm_(std::move(algorithm)), fitness_(&fitness) {}

    // Builder operations never fail; Engine::run checks the settings.

    // Joins `condition` to the one already set (any-of, in the order added).
    Engine stop_when(StopCondition condition) && {
        stop_ = stop_ ? StopCondition::or_(std::move(*stop_), std::move(condition)) : std::move(condition);
        return std::move(*this);
    }
    Engine abort_on(AbortFlag flag) && {
        abort_ = std::move(flag);
        return std::move(*this);
    }
    // Evaluate genome by genome on the worker pool; ignored for a source that
    // evaluates whole populations itself.
    Engine parallel(bool on) && {
        parallel_ = on;
        return std::move(*this);
    }
    Engine observe(Observer observer) && {
        observers_.push_back(std::move(observer));
        return std::move(*this);
    }
    Engine control(ControlHook hook) && {
        control_hooks_.push_back(std::move(hook));
        return std::move(*this);
    }
    // Replaces an earlier hook; an interval of 0 is refused by run.
    Engine checkpoint(std::uint64_t every, CheckpointHook hook) && {
        checkpoint_ = std::move(hook);
        checkpoint_every_ = every;
        return std::move(*this);
    }

    // Runs until a stop rule holds and returns the outcome, or the first error
    // met (nothing is retried). The engine stays whole either way, so the
    // caller can take the algorithm back.
    Result<RunOutcome> run();

    A into_algorithm() && { return std::move(algorithm_); }

    const A& algorithm() const { return algorithm_; }
    const std::optional<StopCondition>& stop_condition() const { return stop_; }
    std::uint64_t checkpoint_every() const { return checkpoint_every_; }
    bool has_checkpoint() const { return static_cast<bool>(checkpoint_); }
    std::uint64_t idle_steps() const { return idle_steps_; }
    const EvaluationCache<Genome>& cache() const { return cache_; }

private:
    using Clock = std::chrono::steady_clock;

    Status evaluate(const core::Ask<Individual>& ask);
    Status drain();
    Provides provides() const {
        if constexpr (requires { fitness_->provides(); }) return fitness_->provides();
        else return {};
    }
    Status ask_with_extras(const WantedExtras& wanted);
    void refresh_cache();
    Progress progress(Duration elapsed) const;
    std::optional<StopReason> stop_test(const Progress& progress) const;
    RunOutcome outcome(const Progress& progress, StopReason reason) const;

    std::span<const Individual> second_list() const {
        if constexpr (core::HasSecondList<A>) return algorithm_.second_list();
        else return {};
    }

    A algorithm_;
    const F* fitness_;
    std::optional<StopCondition> stop_;
    std::vector<Observer> observers_;
    AbortFlag abort_;
    CheckpointHook checkpoint_;
    std::uint64_t checkpoint_every_ = 0;
    std::vector<ControlHook> control_hooks_;
    bool parallel_ = false;
    std::uint64_t idle_steps_ = 0;
    EvaluationCache<Genome> cache_;

    // Buffers emptied, not freed, at every step.
    std::vector<Result<Fitness>> evaluated_;
    std::vector<Fitness> fitnesses_;
    std::vector<const Genome*> genomes_;
    std::vector<FitnessOutcome> outcomes_;
    std::vector<EvaluationPayload> payloads_;
    std::vector<PendingEntry<Genome>> pending_;
    // The values and extras of a step with extras.
    Evaluations batch_;
};

// The extras slots of k genomes: slot i holds genome i's ranges of the wanted buffers
// (g, c and j values each), the others absent.
std::vector<Extras> split_extras(const WantedExtras& wanted, std::uint64_t g, std::uint64_t c, std::uint64_t j,
                                 ExtrasBuffers& buffers, std::uint64_t k);

// The refusal of a wanted extra the fitness doesn't provide, or nothing.
std::optional<Error> unprovided_extra(const WantedExtras& wanted, const Provides& provides);

// True when one of the extras ranges of genome i holds a NaN.
bool extras_hold_nan(const ExtrasBuffers& buffers, std::uint64_t i);

template <core::AskTell A, class F>
    requires GenomeFitness<F, typename A::Genome>
Status Engine<A, F>::ask_with_extras(const WantedExtras& wanted) {
    if constexpr (core::WantsExtras<A> && requires(const Genome& g, Extras e) {
                      fitness_->evaluate_with(g, e);
                      fitness_->evaluates_population_with();
                      g.size();
                  }) {
        const Provides provided = provides();
        if (std::optional<Error> refused = unprovided_extra(wanted, provided)) return fail(std::move(*refused));
        const core::Ask<Individual> ask = algorithm_.ask();
        const std::size_t k = ask.size();
        const std::uint64_t n = k == 0 ? 0 : ask.at(0).genome.size();
        for (std::size_t i = 0; i < k; ++i)
            if (ask.at(i).genome.size() != n)
                return fail(Error::invalid_genome("the genomes of an ask that wants extras must have the same length"));
        const std::uint64_t m = wanted.constraint_values || wanted.jacobian ? provided.constraints : 0;
        ExtrasBuffers& buffers = batch_.extras;
        buffers.n = n;
        buffers.m = m;
        const auto refill = [k](std::optional<std::vector<double>>& buffer, bool want, std::uint64_t stride) {
            if (!want) {
                buffer.reset();
                return;
            }
            if (!buffer) buffer.emplace();
            buffer->assign(k * stride, 0.0);
        };
        refill(buffers.gradient, wanted.gradient, n);
        refill(buffers.constraints, wanted.constraint_values, m);
        refill(buffers.jacobian, wanted.jacobian, m * n);

        if (fitness_->evaluates_population_with()) {
            genomes_.clear();
            core::gather_genomes(ask, genomes_);
            const std::vector<FitnessOutcome> outcomes =
                fitness_->evaluate_population_with(std::span<const Genome* const>(genomes_), buffers);
            if (outcomes.size() != k) return fail(Error::fitness_count(k, outcomes.size()));
            evaluated_.clear();
            evaluations_from_batch<Fitness>(outcomes, evaluated_);
        } else if (parallel_ && k >= 2) {
            const std::vector<Extras> slots = split_extras(wanted, wanted.gradient ? n : 0,
                                                           wanted.constraint_values ? m : 0,
                                                           wanted.jacobian ? m * n : 0, buffers, k);
            evaluation::evaluate_parallel_with(ask, *fitness_, std::span<const Extras>(slots), evaluated_);
        } else {
            evaluated_.clear();
            for (std::size_t i = 0; i < k; ++i)
                evaluated_.push_back(fitness_->evaluate_with(ask.at(i).genome, buffers.row(i)).check());
        }

        batch_.fitness.clear();
        std::optional<Error> error;
        for (std::size_t i = 0; i < evaluated_.size(); ++i) {
            Result<Fitness>& entry = evaluated_[i];
            if (entry && !entry->is_invalid() && extras_hold_nan(buffers, i)) entry = fail(Error::nan_fitness());
            if (entry) {
                batch_.fitness.push_back(*entry);
            } else {
                batch_.fitness.push_back(Fitness::invalid());
                if (entry.error().kind() != Error::Kind::NanFitness && !error) error = std::move(entry.error());
            }
        }
        evaluated_.clear();
        if (error) return fail(std::move(*error));
        return {};
    } else {
        (void)wanted;
        return fail(Error::invalid_setting("fitness", "this fitness source evaluates no extras"));
    }
}

template <core::AskTell A, class F>
    requires GenomeFitness<F, typename A::Genome>
Result<typename Engine<A, F>::RunOutcome> Engine<A, F>::run() {
    if (!stop_ && !abort_) return fail(Error::missing_setting("stop_when"));
    if (stop_)
        if (Status valid = stop_->validate(); !valid) return fail(std::move(valid).error());
    if (checkpoint_)
        if (Status ok = settings::check_at_least_1_generation("checkpoint_every", checkpoint_every_); !ok)
            return fail(std::move(ok).error());
    if constexpr (core::Staged<A>)
        if (!algorithm_.has_on_stage()) return fail(Error::missing_setting("on_stage"));
    if constexpr (core::WantsExtras<A>)
        if (Status settled = algorithm_.set_provides(provides()); !settled) return fail(std::move(settled).error());
    if constexpr (core::Staged<A>)
        if (Status started = algorithm_.start_run(); !started) return fail(std::move(started).error());

    // A resumed algorithm may already meet a stop rule: then no step is made
    // and no hook is called.
    if (algorithm_.best() != nullptr) {
        const Progress before = progress(Duration{});
        if (std::optional<StopReason> reason = stop_test(before)) return outcome(before, *reason);
    }

    const Clock::time_point start = Clock::now();
    // The initial evaluation of a fresh run is handed to the control hooks once,
    // although its tell may leave the generation counter unchanged.
    bool reported = algorithm_.best() != nullptr;
    for (;;) {
        const std::uint64_t generation_before = algorithm_.generation();
        bool told_extras = false;
        std::size_t told_count = 0;
        if constexpr (core::WantsExtras<A>) {
            if (const WantedExtras wanted = algorithm_.wanted_extras(); wanted.any()) {
                if (Status evaluated = ask_with_extras(wanted); !evaluated) return fail(std::move(evaluated).error());
                if (Status told = algorithm_.tell_evaluations(batch_); !told) return fail(std::move(told).error());
                told_extras = true;
                told_count = batch_.size();
            }
        }
        if (!told_extras) {
            const core::Ask<Individual> ask = algorithm_.ask();
            if (Status evaluated = evaluate(ask); !evaluated) return fail(std::move(evaluated).error());
            if (Status told = algorithm_.tell(std::span<const Fitness>(fitnesses_)); !told)
                return fail(std::move(told).error());
            told_count = fitnesses_.size();
        }
        if constexpr (core::Staged<A>)
            if (Status staged = algorithm_.advance_stage(); !staged) return fail(std::move(staged).error());
        const bool advanced = algorithm_.generation() != generation_before;
        idle_steps_ = told_count == 0 ? idle_steps_ + 1 : 0;
        if (!cache_.empty() || !pending_.empty()) refresh_cache();

        const Individual* best = algorithm_.best();
        QUORLANE_ENSURE(best != nullptr, "an algorithm has a best individual after a tell");
        const Progress now = progress(Duration::from(Clock::now() - start));

        if (!observers_.empty()) {
            const View view{algorithm_.population(), second_list(), *best, now, cache_};
            for (const Observer& observer : observers_) observer(view);
        }

        const std::optional<StopReason> reason = stop_test(now);
        std::optional<RunOutcome> result;
        if (reason) result = outcome(now, *reason);

        if (advanced || !reported)
            for (const ControlHook& hook : control_hooks_)
                if (Status handed = hook(algorithm_, now); !handed) return fail(std::move(handed).error());

        if (checkpoint_ && (reason || now.generation % checkpoint_every_ == 0))
            if (Status saved = checkpoint_(algorithm_); !saved) return fail(std::move(saved).error());

        if (result) return std::move(*result);
        reported = true;
    }
}

template <core::AskTell A, class F>
    requires GenomeFitness<F, typename A::Genome>
Status Engine<A, F>::evaluate(const core::Ask<Individual>& ask) {
    pending_.clear();
    if constexpr (PopulationFitness<F, Genome>) {
        if (fitness_->evaluates_population()) {
            genomes_.clear();
            core::gather_genomes(ask, genomes_);
            const std::vector<FitnessOutcome> outcomes =
                fitness_->evaluate_population(std::span<const Genome* const>(genomes_));
            if (outcomes.size() != genomes_.size())
                return fail(Error::fitness_count(genomes_.size(), outcomes.size()));
            evaluated_.clear();
            evaluations_from_batch<Fitness>(outcomes, evaluated_);
            return drain();
        }
    }
    if constexpr (ChunkFitness<F, Genome>) {
        // The same outcomes as the walks below (the source promises it), so the same
        // entries and the same first error.
        if (fitness_->evaluates_chunks()) {
            genomes_.clear();
            core::gather_genomes(ask, genomes_);
            outcomes_.assign(genomes_.size(), FitnessOutcome::invalid());
            evaluation::evaluate_chunks(std::span<const Genome* const>(genomes_), *fitness_, parallel_,
                                        std::span<FitnessOutcome>(outcomes_));
            evaluated_.clear();
            evaluations_from_batch<Fitness>(outcomes_, evaluated_);
            outcomes_.clear();
            return drain();
        }
    }
    if (!parallel_) {
        fitnesses_.clear();
        return evaluation::evaluate_indexed(ask, *fitness_, fitnesses_);
    }
    if constexpr (PayloadFitness<F, Genome>) {
        evaluation::evaluate_parallel(ask, *fitness_, evaluated_, payloads_);
        for (std::size_t j = 0; j < payloads_.size(); ++j)
            if (payloads_[j]) pending_.push_back({ask.at(j).genome, std::move(payloads_[j])});
        payloads_.clear();
    } else {
        evaluation::evaluate_parallel(ask, *fitness_, evaluated_);
    }
    return drain();
}

// Moves the checked entries into the values told: a NaN is told as an invalid
// solution, any other error ends the run (the first in ask order).
template <core::AskTell A, class F>
    requires GenomeFitness<F, typename A::Genome>
Status Engine<A, F>::drain() {
    fitnesses_.clear();
    fitnesses_.reserve(evaluated_.size());
    for (Result<Fitness>& entry : evaluated_) {
        if (entry) {
            fitnesses_.push_back(*entry);
        } else if (entry.error().kind() == Error::Kind::NanFitness) {
            fitnesses_.push_back(Fitness::invalid());
        } else {
            Error error = std::move(entry.error());
            evaluated_.clear();
            return fail(std::move(error));
        }
    }
    evaluated_.clear();
    return {};
}

template <core::AskTell A, class F>
    requires GenomeFitness<F, typename A::Genome>
void Engine<A, F>::refresh_cache() {
    const Individual* best = algorithm_.best();
    cache_.template refresh<Individual>(pending_, {algorithm_.population(), second_list()},
                                        best != nullptr ? &best->genome : nullptr);
}

template <core::AskTell A, class F>
    requires GenomeFitness<F, typename A::Genome>
Progress Engine<A, F>::progress(Duration elapsed) const {
    Progress p;
    if (const Individual* best = algorithm_.best(); best != nullptr) p.best = best->fitness;
    p.elapsed = elapsed;
    p.generation = algorithm_.generation();
    p.evaluations = algorithm_.evaluations();
    p.last_improvement = algorithm_.last_improvement();
    p.minimize = algorithm_.minimize();
    return p;
}

// First match wins: aborted, the condition, converged, stalled.
template <core::AskTell A, class F>
    requires GenomeFitness<F, typename A::Genome>
std::optional<StopReason> Engine<A, F>::stop_test(const Progress& p) const {
    if (abort_ && abort_->load(std::memory_order_relaxed)) return StopReason::Aborted;
    if (stop_)
        if (std::optional<StopReason> reason = stop_->check(p)) return reason;
    if constexpr (core::Converging<A>)
        if (algorithm_.converged()) return StopReason::Converged;
    if constexpr (requires { algorithm_.stalled(); })
        if (algorithm_.stalled()) return StopReason::Stalled;
    return stall_check(stop_ ? &*stop_ : nullptr, idle_steps_);
}

template <core::AskTell A, class F>
    requires GenomeFitness<F, typename A::Genome>
typename Engine<A, F>::RunOutcome Engine<A, F>::outcome(const Progress& p, StopReason reason) const {
    const Individual* best = algorithm_.best();
    QUORLANE_ENSURE(best != nullptr, "a stopping run has a best individual");
    return RunOutcome{*best,
                      p.elapsed,
                      p.generation,
                      p.evaluations,
                      cache_.empty() ? EvaluationPayload() : cache_.get(best->genome),
                      reason};
}

}  // namespace quorlane::engine
