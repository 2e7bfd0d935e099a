#pragma once
// What the routes of the multi-objective algorithms share: the kind's two operators
// (their refusals first), the objective senses of the request (refused outside 2 to 6),
// as a run-time list or, for the tree route, a K-array, and the list variation settings
// with the defaults of omitted keys.

#include <array>
#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <utility>

#include "fitness.hpp"
#include "multi/generation.hpp"
#include "objective.hpp"
#include "run/any_front.hpp"
#include "run/pieces/list_operators.hpp"
#include "run/pieces/messages.hpp"
#include "run/routes.hpp"

namespace quorlane::run {

std::string objective_count_message(std::size_t count);

// Builds the kind's crossover and mutation from `variation` and hands both, as
// rvalues, to `then`; the first operator refused is the route's refusal.
template <class G, class Configured, class F>
Finished with_operators(const Configured& variation, F&& then) {
    auto crossover = OperatorsOf<G>::crossover(variation.crossover);
    if (!crossover) return Refusal{std::move(crossover.error())};
    auto mutation = OperatorsOf<G>::mutation(variation.mutate);
    if (!mutation) return Refusal{std::move(mutation.error())};
    return std::forward<F>(then)(std::move(*crossover), std::move(*mutation));
}

// Calls `run_for` with the request's objective senses as a run-time list, for the
// algorithms compiled once for every count; a count outside 2 to 6 is the run's refusal.
template <class F>
Finished with_objective_senses(const Request& request, F&& run_for) {
    const std::size_t count = request.objectives.size();
    if (count < 2 || count > MultiFitness::capacity) return Refusal{objective_count_message(count)};
    return std::forward<F>(run_for)(ObjectiveSenses(std::span<const config::Objective>(request.objectives)));
}

template <std::size_t K>
std::array<config::Objective, K> objective_senses(const Request& request) {
    std::array<config::Objective, K> senses{};
    for (std::size_t k = 0; k < K; ++k) senses[k] = request.objectives[k];
    return senses;
}

// The variation of NSGA-II, SPEA2 and SMS-EMOA: crossover rate 0.9, mutation rate
// 1.0 and duplicates eliminated unless configured.
template <template <class, class> class V, class Configured, class C, class M>
V<C, M> list_variation(const Configured& configured, C crossover, M mutation) {
    return {.crossover = std::move(crossover),
            .mutate = std::move(mutation),
            .crossover_rate = configured.crossover_rate.value_or(0.9),
            .mutation_rate = configured.mutation_rate.value_or(1.0),
            .eliminate_duplicates = configured.eliminate_duplicates.value_or(true)};
}

// The route of an algorithm bred in pairs over a list genome kind or real genomes
// (NSGA-II, SPEA2, SMS-EMOA): the kind's two operators (their refusals first), the
// request's senses, then `fill` makes the algorithm's settings of the senses and the
// list variation, or the route's refusal; the algorithm's own checks through
// error_message, and the run through run_any_front.
template <template <class, class, class> class Algorithm, class G, class Configured, class Fill>
Finished run_bred_route(const Configured& settings, const Request& request, Hooks& hooks, Fill&& fill) {
    using A = Algorithm<G, typename OperatorsOf<G>::Crossover, typename OperatorsOf<G>::Mutation>;
    return with_operators<G>(settings.variation, [&](auto&& crossover, auto&& mutation) {
        return with_objective_senses(request, [&](ObjectiveSenses senses) -> Finished {
            std::expected<typename A::Settings, std::string> filled = fill(
                senses,
                list_variation<multi::Variation>(settings.variation, std::move(crossover), std::move(mutation)));
            if (!filled) return Refusal{std::move(filled.error())};
            auto built = A::create(std::move(*filled));
            if (!built) return Refusal{error_message(built.error())};
            return run_any_front<typename A::Genome>(AnyFront<typename A::Genome>(std::move(*built), senses.size()),
                                                     request, hooks);
        });
    });
}

}  // namespace quorlane::run
