#pragma once
// The "nsga3" route of every list genome kind and of real genomes: the kind's two
// operators (their refusals first), the number of objectives (2 to 6), then the
// driver compiled for that number: the rows of `reference_directions` as K-vectors,
// the settings with the defaults of omitted keys (crossover and mutation rates 1.0,
// duplicates eliminated), NSGA-III's own checks through error_message, and the run
// (run/front_drive.hpp). Each kind's route is a translation unit of its own
// (nsga3_<kind>.cpp); the engines are compiled once, in run/instances/.

#include <array>
#include <cstddef>
#include <utility>

#include "checkpoint/nsga3_codec.hpp"
#include "config/multi.hpp"
#include "multi/nsga3/nsga3.hpp"
#include "run/front_drive.hpp"
#include "run/instances/nsga3.hpp"
#include "run/front_route.hpp"
#include "run/list_operators.hpp"
#include "run/messages.hpp"
#include "run/routes.hpp"
#include "run/row_to_point.hpp"

namespace quorlane::run {

template <class G, std::size_t K>
using Nsga3Of = multi::nsga3::Nsga3<G, typename OperatorsOf<G>::Crossover, typename OperatorsOf<G>::Mutation, K>;

template <class G, std::size_t K>
Finished run_nsga3_for(const config::algorithm::Nsga3& settings, const G& genome,
                       typename OperatorsOf<G>::Crossover crossover, typename OperatorsOf<G>::Mutation mutation,
                       const Request& request, Hooks& hooks) {
    using A = Nsga3Of<G, K>;
    auto directions = row_to_point<K>(settings.reference_directions, "reference_directions");
    if (!directions) return Refusal{std::move(directions.error())};
    typename A::Settings filled{
        .reference_directions = std::move(*directions),
        .population_size = settings.population_size,
        .seed = settings.seed,
        .crossover = std::move(crossover),
        .mutation = std::move(mutation),
        .crossover_rate = settings.variation.crossover_rate.value_or(1.0),
        .mutation_rate = settings.variation.mutation_rate.value_or(1.0),
        .eliminate_duplicates = settings.variation.eliminate_duplicates.value_or(true),
        .space = genome,
        .senses = objective_senses<K>(request),
    };
    auto built = A::create(std::move(filled));
    if (!built) return Refusal{error_message(built.error())};
    return run_front<A, K>(std::move(*built), request, hooks);
}

template <class G>
Finished run_nsga3_route(const config::algorithm::Nsga3& settings, const G& genome, const Request& request,
                         Hooks& hooks) {
    return with_operators<G>(settings.variation, [&](auto&& crossover, auto&& mutation) {
        return for_objective_count(request.objectives.size(), [&](auto k) {
            return run_nsga3_for<G, decltype(k)::value>(settings, genome, std::move(crossover), std::move(mutation),
                                                         request, hooks);
        });
    });
}

}  // namespace quorlane::run
