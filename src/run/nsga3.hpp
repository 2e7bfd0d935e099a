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
#include "run/list_operators.hpp"
#include "run/messages.hpp"
#include "run/routes.hpp"
#include "run/row_to_point.hpp"

namespace quorlane::run {

template <class G, std::size_t K>
using Nsga3Of = multi::nsga3::Nsga3<G, typename OperatorsOf<G>::Crossover, typename OperatorsOf<G>::Mutation, K>;

std::string objective_count_message(std::size_t count);

template <class G, std::size_t K>
Finished run_nsga3_for(const config::algorithm::Nsga3& settings, const G& genome,
                       typename OperatorsOf<G>::Crossover crossover, typename OperatorsOf<G>::Mutation mutation,
                       const Request& request, Hooks& hooks) {
    using A = Nsga3Of<G, K>;
    auto directions = row_to_point<K>(settings.reference_directions, "reference_directions");
    if (!directions) return Refusal{std::move(directions.error())};
    std::array<config::Objective, K> senses{};
    for (std::size_t k = 0; k < K; ++k) senses[k] = request.objectives[k];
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
        .senses = senses,
    };
    auto built = A::create(std::move(filled));
    if (!built) return Refusal{error_message(built.error())};
    return run_front<A, K>(std::move(*built), request, hooks);
}

template <class G>
Finished run_nsga3_route(const config::algorithm::Nsga3& settings, const G& genome, const Request& request,
                         Hooks& hooks) {
    auto crossover = OperatorsOf<G>::crossover(settings.variation.crossover);
    if (!crossover) return Refusal{std::move(crossover.error())};
    auto mutation = OperatorsOf<G>::mutation(settings.variation.mutate);
    if (!mutation) return Refusal{std::move(mutation.error())};
    switch (request.objectives.size()) {
    case 2: return run_nsga3_for<G, 2>(settings, genome, std::move(*crossover), std::move(*mutation), request, hooks);
    case 3: return run_nsga3_for<G, 3>(settings, genome, std::move(*crossover), std::move(*mutation), request, hooks);
    case 4: return run_nsga3_for<G, 4>(settings, genome, std::move(*crossover), std::move(*mutation), request, hooks);
    case 5: return run_nsga3_for<G, 5>(settings, genome, std::move(*crossover), std::move(*mutation), request, hooks);
    case 6: return run_nsga3_for<G, 6>(settings, genome, std::move(*crossover), std::move(*mutation), request, hooks);
    default: return Refusal{objective_count_message(request.objectives.size())};
    }
}

}  // namespace quorlane::run
