#pragma once
// The single-objective run driver: from a freshly built algorithm to what a run
// gives back. In order: the resume step (a `resume` for an algorithm type without a
// checkpoint codec is refused as not available yet), the stop condition, the
// refusals of what this version does not do yet (`on_stage` and `on_stage_finished`
// are read by continuations only), the fitness source (the built-in
// problem, else the host's), the engine carried out where the host says, then the error that ended
// the run or the result record.

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/engine.hpp"
#include "internal_failure.hpp"
#include "run/hooks.hpp"
#include "run/messages.hpp"
#include "run/control/running_slot.hpp"
#include "run/problem_source.hpp"
#include "run/record.hpp"
#include "run/resume.hpp"
#include "run/save_entry.hpp"
#include "run/request.hpp"
#include "run/stop.hpp"
#include "run/tree_source.hpp"

namespace quorlane::run {

// The first optional hook of the request that this driver does not carry out yet;
// `saves`: the algorithm type has a checkpoint codec; `controls`: it can be controlled.
std::optional<std::string> unavailable_request(const Request& request, bool saves, bool controls);

template <class A>
Finished run_single(A algorithm, const Request& request, Hooks& hooks) {
    using Genome = typename A::Genome;
    using Engine = engine::Engine<A>;
    if constexpr (checkpoint::Saveable<A>) {
        auto resumed = resume_from_checkpoint(std::move(algorithm), request.checkpointing);
        if (!resumed) return Refusal{std::move(resumed.error())};
        algorithm = std::move(*resumed);
    } else if (request.checkpointing.resume) {
        return Refusal{not_available("`resume`")};
    }
    auto stop = stop_condition_from_config(request.stop, true);
    if (!stop) return Refusal{std::move(stop.error())};
    if (std::optional<std::string> refused = unavailable_request(request, checkpoint::Saveable<A>, Controlled<A>))
        return Refusal{std::move(*refused)};

    const AbortFlag abort = hooks.abort_flag();
    std::unique_ptr<engine::RunFitness<Genome>> source;
    // The built-in problems take list genomes; a network run's route refuses them.
    if constexpr (std::is_same_v<Genome, neat::NeatNetwork>) source = hooks.fitness(Kind<Genome>{});
    else if constexpr (std::is_same_v<Genome, gp::Tree>)
        source = request.tree_problem ? tree_problem_source(*request.tree_problem, abort) : hooks.fitness(Kind<Genome>{});
    else source = request.problem ? problem_source<Genome>(*request.problem, abort) : hooks.fitness(Kind<Genome>{});
    QUORLANE_ENSURE(source != nullptr, "the host gives a fitness source for the run's genome kind");

    Engine engine = Engine(std::move(algorithm), *source)
                        .stop_when(std::move(*stop))
                        .abort_on(abort)
                        .parallel(request.parallel)
                        .observe([&hooks](const typename Engine::View& view) { hooks.observe(view); });
    if constexpr (checkpoint::Saveable<A>) {
        if (request.checkpointing.checkpoint)
            engine = std::move(engine).checkpoint(
                request.checkpointing.checkpoint_every,
                [&hooks, &plan = request.checkpointing](const A& a) { return save_entry(hooks, plan, a); });
    }

    if constexpr (Controlled<A>) {
        if (request.given.control) {
            // The algorithm is lent by address for each call, never copied: the
            // overhead does not grow with the population.
            auto slot = std::make_shared<RunningSlot<A>>();
            hooks.start_control(slot);
            engine = std::move(engine).control([&hooks, slot](A& algorithm, const engine::Progress& progress) {
                const auto* best = algorithm.best();
                QUORLANE_ENSURE(best != nullptr, "a best individual after a tell");
                typename RunningSlot<A>::Lending lending(*slot, algorithm);
                return hooks.control(ControlView<Genome>{algorithm.population(), *best, progress, lending});
            });
        }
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
    if constexpr (core::Staged<A>) {
        const auto stages = carried.engine.algorithm().stages();
        record.stages.emplace(stages.begin(), stages.end());
    }
    return record;
}

}  // namespace quorlane::run
