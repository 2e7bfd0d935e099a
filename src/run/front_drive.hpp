#pragma once
// The multi-objective run driver: from a freshly built multi-objective algorithm, held
// behind virtual calls (run/any_front.hpp), to what a run gives back. In order: the stop
// condition (a target refused), the resume step (for a type without a checkpoint codec,
// `resume` and `checkpoint` are refused as not available), the fitness source (the
// built-in problem, else the host's), the engine with its checkpoint hook carried out
// where the host says, then the error that ended the run or the final front. `control`,
// `gradient`, `on_stage` and `on_stage_finished` have no part in a multi-objective run:
// they are accepted and never called. Included only by run/any_front.cpp, which
// compiles it once per genome and K.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/multi_engine.hpp"
#include "internal_failure.hpp"
#include "run/any_front.hpp"
#include "run/front_problem_source.hpp"
#include "run/hooks.hpp"
#include "run/pieces/messages.hpp"
#include "run/pieces/stop.hpp"
#include "run/record.hpp"
#include "run/request.hpp"
#include "run/resume.hpp"
#include "run/tree_source.hpp"

namespace quorlane::run {

// The result record of a finished run, the invalid members' rows NaN.
template <class Individual, std::size_t K>
FrontRecord front_record(engine::FrontOutcome<Individual>&& outcome) {
    using Genome = typename Individual::Genome;
    constexpr double missing = std::numeric_limits<double>::quiet_NaN();
    FrontRecord record;
    record.objectives = K;
    std::vector<Genome> genomes;
    genomes.reserve(outcome.front.size());
    record.values.reserve(outcome.front.size() * K);
    record.violations.reserve(outcome.front.size());
    for (Individual& member : outcome.front) {
        const bool valid = member.fitness && !member.fitness->is_invalid();
        for (std::size_t k = 0; k < K; ++k) record.values.push_back(valid ? member.fitness->values[k] : missing);
        record.violations.push_back(valid ? member.fitness->violation : missing);
        genomes.push_back(std::move(member.genome));
    }
    record.genomes = std::move(genomes);
    record.generations = outcome.generations;
    record.evaluations = outcome.evaluations;
    record.elapsed = outcome.elapsed;
    record.reason = outcome.reason;
    return record;
}

template <class G, std::size_t K>
Finished run_any_front(AnyFront<G, K> algorithm, const Request& request, Hooks& hooks) {
    using A = AnyFront<G, K>;
    using Engine = engine::MultiEngine<A>;
    auto stop = stop_condition_from_config(request.stop, false);
    if (!stop) return Refusal{std::move(stop.error())};
    const bool checkpointable = algorithm.checkpointable();
    if (checkpointable) {
        if (auto refused = algorithm.resume(request.checkpointing)) return Refusal{std::move(*refused)};
    } else {
        if (request.checkpointing.resume) return Refusal{not_available("`resume`")};
        if (request.checkpointing.checkpoint) return Refusal{not_available("`checkpoint`")};
    }

    // The built-in problem, built here for K, is evaluated genome by genome (on the
    // worker pool when parallel); otherwise the host's fitness.
    const AbortFlag abort = hooks.abort_flag();
    FrontSourcePtr<G, K> source;
    if constexpr (std::is_same_v<G, gp::Tree>)
        source = request.tree_problem ? tree_problem_front_source(*request.tree_problem, abort)
                                      : hooks.front_fitness(Kind<G>{}, Objectives<K>{});
    else
        source = request.problem ? front_problem_source<G, K>(*request.problem, abort)
                                 : hooks.front_fitness(Kind<G>{}, Objectives<K>{});
    QUORLANE_ENSURE(source != nullptr, "the host gives a fitness source for the run's genome kind and objectives");

    Engine engine = Engine(std::move(algorithm), *source)
                        .stop_when(std::move(*stop))
                        .abort_on(abort)
                        .parallel(request.parallel)
                        .observe([&hooks](const typename Engine::View& view) { hooks.observe_front(view); });
    if (checkpointable && request.checkpointing.checkpoint)
        engine = std::move(engine).checkpoint(
            request.checkpointing.checkpoint_every,
            [&hooks, &plan = request.checkpointing](const A& a) { return a.save(hooks, plan); });

    struct Carried final : Released {
        Engine engine;
        std::optional<Result<typename Engine::RunOutcome>> result;
        explicit Carried(Engine e) : engine(std::move(e)) {}
        void run() override { result.emplace(engine.run()); }
    } carried{std::move(engine)};
    hooks.run_released(carried);
    QUORLANE_ENSURE(carried.result.has_value(), "the host carries out the engine's run");

    if (!*carried.result) return std::move(carried.result->error());
    return front_record<typename A::Individual, K>(std::move(**carried.result));
}

}  // namespace quorlane::run
