#pragma once
// The single-objective run driver: from a freshly built algorithm to what `run`
// returns. In order: the stop condition, the fitness source, the released run, then
// the first Python exception a callback raised, else the error that ended the run,
// else the result dict.

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "engine/problem_fitness.hpp"
#include "fitness/python_source.hpp"
#include "problems/problem.hpp"
#include "run/context.hpp"
#include "run/released.hpp"
#include "run/result.hpp"
#include "run/stop.hpp"
#include "run/unavailable.hpp"

namespace quorlane::py::run {

// The first argument of `run` that asks for something this driver does not do yet.
std::optional<std::string> unavailable_request(const RunContext& context);

template <class A>
RunResult run_single(A algorithm, RunContext& context) {
    using Genome = typename A::Genome;
    if (context.checkpointing.resume) return not_available("`resume`");
    auto stop = stop_condition_from_config(context.stop, true);
    if (!stop) return std::move(stop.error());
    if (std::optional<std::string> refused = unavailable_request(context)) return std::move(*refused);

    // A built-in problem of whichever kind (real-coded, integer or bit string; the
    // problem checks have matched it to the genome), else the Python fitness function.
    std::unique_ptr<engine::RunFitness<Genome>> problem_source;
    std::optional<fitness::PythonSource<Genome>> python_source;
    const engine::RunFitness<Genome>* source = nullptr;
    if (context.problem) {
        problem_source = std::visit(
            [&](const auto& boxed) -> std::unique_ptr<engine::RunFitness<Genome>> {
                using P = std::remove_cvref_t<decltype(*boxed)>;
                return std::make_unique<engine::ProblemFitness<Genome, P>>(*boxed, context.fitness.abort);
            },
            *context.problem);
        source = problem_source.get();
    } else {
        source = &python_source.emplace(context.fitness);
    }

    ReleasedResult<A> finished =
        run_released(std::move(algorithm), std::move(*stop), *source, context.fitness, context.parallel);

    if (std::optional<fitness::CaughtError> raised = context.fitness.take_error()) return std::move(*raised);
    if (!finished.result) return error_to_result(finished.result.error());
    return Dict{result_dict(*finished.result)};
}

}  // namespace quorlane::py::run
