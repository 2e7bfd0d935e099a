// The branch of `run` for real genomes: the route of the algorithm's "type".

#include <fmt/format.h>

#include "operators/from_config.hpp"
#include "run/islands.hpp"
#include "run/real_routes.hpp"
#include "run/stop.hpp"
#include "run/unavailable.hpp"

namespace quorlane::py::run {
namespace {

// Merges several lambdas into one callable by inheriting from them and exposing each operator(),
// so that std::visit chooses by overload resolution. For an equally good match a plain lambda
// beats the generic one, so the `const auto&` handler receives just the alternatives that have no
// handler of their own.
template <class... F>
struct Overload : F... {
    using F::operator()...;
};

// The names of the algorithm records, in the order of their tags.
constexpr const char* algorithm_names[] = {
    "ga",          "neat", "de",  "es",          "islands", "cmaes", "pso",   "open_es", "local_search", "first_order",
    "bo",          "nelder_mead", "mma", "lbfgsb", "continuation", "nsga2", "nsga3", "spea2", "moead", "sms_emoa",
};

// The name is found by the variant's index, so algorithm_names needs one entry per alternative, in
// the same order: index 2 gives "de". A new alternative without its name would shift the messages
// or read past the end of the table.
std::string algorithm_not_available(const config::Algorithm& algorithm) {
    return not_available(fmt::format("the algorithm \"{}\"", algorithm_names[algorithm.index()]));
}

// The multi-objective algorithms check their operators, then the number of
// objectives, before anything else.
RunResult multi_objective(const config::Algorithm& algorithm, const config::Variation& variation,
                          const RunContext& context) {
    // The operators are built for their checks alone and the built objects are dropped. With both
    // a bad crossover and a wrong number of objectives, the message about the crossover is the one
    // returned.
    auto crossover = operators::real_crossover(variation.crossover);
    if (!crossover) return std::move(crossover.error());
    auto mutation = operators::real_mutation(variation.mutate);
    if (!mutation) return std::move(mutation.error());
    const std::size_t k = context.objectives.size();
    // The limits match the objective counts, 2 to 6, for which PythonHooks declares its front
    // hooks. A single objective is refused with "not 1" in the text.
    if (k < 2 || k > 6) return fmt::format("multi-objective algorithms take 2 to 6 objectives, not {}", k);
    return algorithm_not_available(algorithm);
}

}  // namespace

RunResult run_real(std::expected<Real, std::string> genome, const config::Algorithm& algorithm,
                   RunContext& context) {
    // A genome that failed to build is reported before the algorithm is looked at, so its message
    // wins over a refusal that depends on the algorithm.
    if (!genome) return std::move(genome.error());
    const Real& real = *genome;
    // std::visit needs the same return type from each handler. The ones that return a bare string,
    // or that mix a string with a RunResult, therefore spell out RunResult; the others deduce it
    // from the route they call.
    return std::visit(
        Overload{
            [&](const config::Ga& settings) { return run_real_ga(settings, real, context); },
            [&](const config::Neat&) -> RunResult {
                return std::string("Neat evolves its own networks: it takes no genome");
            },
            [&](const config::De& settings) { return run_de(settings, real, context); },
            [&](const config::algorithm::Islands& settings) { return run_real_islands(settings, real, context); },
            [&](const config::algorithm::Es& settings) { return run_es(settings, real, context); },
            [&](const config::algorithm::Cmaes& settings) { return run_cmaes(settings, real, context); },
            [&](const config::algorithm::Pso& settings) { return run_pso(settings, real, context); },
            [&](const config::algorithm::OpenEs& settings) { return run_open_es(settings, real, context); },
            [&](const config::algorithm::Nsga2& settings) {
                // The variation is what gets checked; the whole algorithm goes along to supply the
                // name for the message.
                return multi_objective(algorithm, settings.variation, context);
            },
            [&](const config::algorithm::Nsga3& settings) {
                return multi_objective(algorithm, settings.variation, context);
            },
            [&](const config::algorithm::Spea2& settings) {
                return multi_objective(algorithm, settings.variation, context);
            },
            [&](const config::algorithm::SmsEmoa& settings) {
                return multi_objective(algorithm, settings.variation, context);
            },
            [&](const config::algorithm::Moead& settings) -> RunResult {
                // With the differential-evolution crossover MOEA/D takes a route of its own.
                if (std::holds_alternative<config::crossover::DifferentialEvolution>(settings.variation.crossover))
                    return algorithm_not_available(algorithm);
                // Reached with the other crossovers. The differential-evolution case has returned
                // above, so it passes through neither the operator checks nor the count of
                // objectives.
                return multi_objective(algorithm, settings.variation, context);
            },
            [&](const auto&) -> RunResult { return algorithm_not_available(algorithm); },
        },
        static_cast<const config::Algorithm::variant&>(algorithm));
}

}  // namespace quorlane::py::run
