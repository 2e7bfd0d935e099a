#pragma once
// The single-objective run driver: from a freshly built algorithm to what a run
// gives back. In order: the resume step (a `resume` for an algorithm type without a
// checkpoint codec is refused as not available yet), the stop condition, the
// refusals of what this version does not do yet (`on_stage` and `on_stage_finished`
// are read by continuations only), the fitness source (the built-in
// problem, else the host's), the engine carried out where the host says, then the error that ended
// the run or the result record.
//
// The definition of run_any_algorithm, for run/drive.cpp, which compiles it with the
// engine once per genome kind; a route includes run/any_algorithm.hpp instead.

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/engine.hpp"
#include "gp/genome_key.hpp"
#include "internal_failure.hpp"
#include "neat/network/key.hpp"
#include "run/any_algorithm.hpp"
#include "run/hooks.hpp"
#include "run/pieces/messages.hpp"
#include "run/pieces/stop.hpp"
#include "run/problem_source.hpp"
#include "run/record.hpp"
#include "run/request.hpp"
#include "run/tree_source.hpp"

namespace quorlane::run {

// The first optional hook of the request that this driver does not carry out yet;
// `saves`: the algorithm type has a checkpoint codec; `controls`: it can be controlled.
std::optional<std::string> unavailable_request(const Request& request, bool saves, bool controls);

template <class G>
Finished run_any_algorithm(AnyAlgorithm<G> algorithm, const Request& request, Hooks& hooks) {
    using Genome = G;
    using A = AnyAlgorithm<G>;
    using Engine = engine::Engine<A>;
    if (algorithm.checkpointable()) {
        if (std::optional<std::string> refused = algorithm.resume(request.checkpointing))
            return Refusal{std::move(*refused)};
    } else if (request.checkpointing.resume) {
        return Refusal{not_available("`resume`")};
    }
    auto stop = stop_condition_from_config(request.stop, true);
    if (!stop) return Refusal{std::move(stop.error())};
    if (std::optional<std::string> refused =
            unavailable_request(request, algorithm.checkpointable(), algorithm.controlled()))
        return Refusal{std::move(*refused)};

    const AbortFlag abort = hooks.abort_flag();
    std::unique_ptr<engine::RunFitness<Genome>> source;
    // The built-in problems take list genomes; a network run's route refuses them.
    if constexpr (std::is_same_v<Genome, neat::NeatNetwork>) source = hooks.fitness(Kind<Genome>{});
    else if constexpr (std::is_same_v<Genome, gp::Tree>)
        source = request.tree_problem ? tree_problem_source(*request.tree_problem, abort) : hooks.fitness(Kind<Genome>{});
    else source = request.problem ? problem_source<Genome>(*request.problem, abort) : hooks.fitness(Kind<Genome>{});
    QUORLANE_ENSURE(source != nullptr, "the host gives a fitness source for the run's genome kind");

    const bool saves = algorithm.checkpointable();
    const bool controls = algorithm.controlled();
    Engine engine = Engine(std::move(algorithm), *source)
                        .stop_when(std::move(*stop))
                        .abort_on(abort)
                        .parallel(request.parallel)
                        .observe([&hooks](const typename Engine::View& view) { hooks.observe(view); });
    if (saves && request.checkpointing.checkpoint)
        engine = std::move(engine).checkpoint(
            request.checkpointing.checkpoint_every,
            [&hooks, &plan = request.checkpointing](const A& a) { return a.save(hooks, plan); });

    if (controls && request.given.control) {
        // The algorithm is lent by address for each call, never copied: the overhead
        // does not grow with the population.
        std::shared_ptr<Controllable> slot = engine.algorithm().control_slot();
        QUORLANE_ENSURE(slot != nullptr, "a controlled algorithm gives a slot");
        hooks.start_control(slot);
        engine = std::move(engine).control([&hooks, slot](A& algorithm, const engine::Progress& progress) {
            const auto* best = algorithm.best();
            QUORLANE_ENSURE(best != nullptr, "a best individual after a tell");
            typename A::Lending lending(algorithm, *slot);
            return hooks.control(ControlView<Genome>{algorithm.population(), *best, progress, lending});
        });
    }

    struct Carried final : Released {
        Engine engine;
        std::optional<Result<typename Engine::RunOutcome>> result;
        explicit Carried(Engine e) : engine(std::move(e)) {}
        void run() override { result.emplace(engine.run()); }
    } carried{std::move(engine)};
    hooks.run_released(carried);
    QUORLANE_ENSURE(carried.result.has_value(), "the host carries out the engine's run");

    if (!*carried.result) return std::move(carried.result->error());
    const auto& outcome = **carried.result;
    RunRecord record{.best_genome = outcome.best.genome,
                     .best = outcome.best.fitness,
                     .generations = outcome.generations,
                     .evaluations = outcome.evaluations,
                     .elapsed = outcome.elapsed,
                     .reason = outcome.reason,
                     .stages = std::nullopt};
    if (carried.engine.algorithm().staged()) {
        const auto stages = carried.engine.algorithm().stages();
        record.stages.emplace(stages.begin(), stages.end());
    }
    return record;
}

}  // namespace quorlane::run

// The engine of each genome kind, compiled once in run/drive.cpp (its cache keys
// networks and trees by content).
extern template class quorlane::engine::Engine<quorlane::run::AnyAlgorithm<std::vector<double>>>;
extern template class quorlane::engine::Engine<quorlane::run::AnyAlgorithm<std::vector<std::int64_t>>>;
extern template class quorlane::engine::Engine<quorlane::run::AnyAlgorithm<std::vector<std::uint64_t>>>;
extern template class quorlane::engine::Engine<quorlane::run::AnyAlgorithm<quorlane::BinaryGenome>>;
extern template class quorlane::engine::Engine<quorlane::run::AnyAlgorithm<quorlane::AdaptiveRealGenome>>;
extern template class quorlane::engine::Engine<quorlane::run::AnyAlgorithm<quorlane::neat::NeatNetwork>>;
extern template class quorlane::engine::Engine<quorlane::run::AnyAlgorithm<quorlane::gp::Tree>>;
