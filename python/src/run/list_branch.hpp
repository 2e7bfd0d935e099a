#pragma once
// The branch of `run` for the list genome kinds (permutation, binary, integer,
// adaptive real): the algorithms such a genome can run, built with the kind's two
// operator builders, and a fixed refusal for the others. A genome that could not be
// built arrives as its message and is reported before anything about the algorithm.

#include <expected>
#include <string>
#include <type_traits>
#include <variant>

#include <fmt/format.h>

#include "config/algorithm.hpp"
#include "lib/errors.hpp"
#include "operators/list_operators.hpp"
#include "run/context.hpp"
#include "run/driver.hpp"
#include "run/islands.hpp"
#include "run/result.hpp"
#include "run/single_objective.hpp"
#include "run/stop.hpp"
#include "run/unavailable.hpp"

namespace quorlane::py::run {

// "ga": the settings, then the validating constructor, then the driver.
template <class G>
RunResult list_ga(const config::Ga& settings, const G& genome, RunContext& context) {
    auto filled = single_objective(genome, settings, context);
    if (!filled) return std::move(filled.error());
    auto built = GaOf<G>::create(std::move(*filled));
    if (!built) return error_message(built.error());
    return run_single(std::move(*built), context);
}

// "local_search": the neighbour move, then one objective; the search itself is not
// part of this version.
template <class G>
RunResult list_local_search(const config::algorithm::LocalSearch& settings, RunContext& context) {
    auto neighbor = operators::OperatorsOf<G>::mutation(settings.neighbor);
    if (!neighbor) return std::move(neighbor.error());
    auto objective = require_one_objective(context.objectives);
    if (!objective) return std::move(objective.error());
    return not_available("the algorithm \"local_search\"");
}

// The multi-objective algorithms: their operators, then the number of objectives,
// whatever that number is.
template <class G>
RunResult list_multi(const config::Variation& variation, const char* name, const RunContext& context) {
    auto crossover = operators::OperatorsOf<G>::crossover(variation.crossover);
    if (!crossover) return std::move(crossover.error());
    auto mutation = operators::OperatorsOf<G>::mutation(variation.mutate);
    if (!mutation) return std::move(mutation.error());
    const std::size_t k = context.objectives.size();
    if (k < 2 || k > 6) return fmt::format("multi-objective algorithms take 2 to 6 objectives, not {}", k);
    return not_available(fmt::format("the algorithm \"{}\"", name));
}

// The refusal of an algorithm that takes no list genome.
const char* needs_other_genome(const config::Algorithm& algorithm);

template <class G>
RunResult run_list(std::expected<G, std::string> genome, const config::Algorithm& algorithm, RunContext& context) {
    if (!genome) return std::move(genome.error());
    return std::visit(
        [&](const auto& settings) -> RunResult {
            using S = std::decay_t<decltype(settings)>;
            namespace a = config::algorithm;
            if constexpr (std::is_same_v<S, config::Ga>) return list_ga(settings, *genome, context);
            else if constexpr (std::is_same_v<S, a::Islands>) return run_islands(settings, *genome, context);
            else if constexpr (std::is_same_v<S, a::LocalSearch>) return list_local_search<G>(settings, context);
            else if constexpr (std::is_same_v<S, a::Nsga2>) return list_multi<G>(settings.variation, "nsga2", context);
            else if constexpr (std::is_same_v<S, a::Nsga3>) return list_multi<G>(settings.variation, "nsga3", context);
            else if constexpr (std::is_same_v<S, a::Spea2>) return list_multi<G>(settings.variation, "spea2", context);
            else if constexpr (std::is_same_v<S, a::Moead>) return list_multi<G>(settings.variation, "moead", context);
            else if constexpr (std::is_same_v<S, a::SmsEmoa>)
                return list_multi<G>(settings.variation, "sms_emoa", context);
            else return std::string(needs_other_genome(algorithm));
        },
        static_cast<const config::Algorithm::variant&>(algorithm));
}

RunResult run_permutation(std::expected<Permutation, std::string> genome, const config::Algorithm& algorithm,
                          RunContext& context);
RunResult run_binary(std::expected<Binary, std::string> genome, const config::Algorithm& algorithm,
                     RunContext& context);
RunResult run_integer(std::expected<Integer, std::string> genome, const config::Algorithm& algorithm,
                      RunContext& context);
RunResult run_adaptive_real(std::expected<AdaptiveReal, std::string> genome, const config::Algorithm& algorithm,
                            RunContext& context);

}  // namespace quorlane::py::run
