// The "nsga3" route of every list genome kind and of real genomes: the kind's two
// operators (their refusals first), the number of objectives (2 to 6), then: the rows
// of `reference_directions` as points of that many objectives, the settings with the
// defaults of omitted keys (crossover and mutation rates 1.0, duplicates eliminated),
// NSGA-III's own checks through error_message, and the run through run_any_front
// (run/any_front.hpp), whose engine and driver every multi-objective algorithm shares.
// The algorithm itself is compiled in multi/nsga3/nsga3.cpp.

#include <cstddef>
#include <expected>
#include <string>
#include <utility>

#include "checkpoint/nsga3_codec.hpp"
#include "config/multi.hpp"
#include "multi/nsga3/nsga3.hpp"
#include "run/any_front.hpp"
#include "run/front_route.hpp"
#include "run/pieces/list_operators.hpp"
#include "run/pieces/messages.hpp"
#include "run/routes.hpp"
#include "run/row_to_point.hpp"

namespace quorlane::run {

namespace {

template <class G>
using Nsga3Of = multi::nsga3::Nsga3<G, typename OperatorsOf<G>::Crossover, typename OperatorsOf<G>::Mutation>;

// The configured rows as directions of the run's objective count, or the refusal.
std::expected<multi::nsga3::ReferenceDirections, std::string> directions_of(
    const config::algorithm::Nsga3& settings, std::size_t count) {
    return with_objective_count(
        count, [&]<std::size_t K>() -> std::expected<multi::nsga3::ReferenceDirections, std::string> {
            auto rows = row_to_point<K>(settings.reference_directions, "reference_directions");
            if (!rows) return std::unexpected(std::move(rows.error()));
            return multi::nsga3::ReferenceDirections(*rows);
        });
}

template <class G>
Finished run_nsga3_for(const config::algorithm::Nsga3& settings, const G& genome, ObjectiveSenses senses,
                       typename OperatorsOf<G>::Crossover crossover, typename OperatorsOf<G>::Mutation mutation,
                       const Request& request, Hooks& hooks) {
    using A = Nsga3Of<G>;
    const std::size_t count = senses.size();
    auto directions = directions_of(settings, count);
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
        .senses = senses,
    };
    auto built = A::create(std::move(filled));
    if (!built) return Refusal{error_message(built.error())};
    using Any = AnyFront<typename A::Genome>;
    return run_any_front<typename A::Genome>(Any(std::move(*built), count), request, hooks);
}

template <class G>
Finished run_nsga3_route(const config::algorithm::Nsga3& settings, const G& genome, const Request& request,
                         Hooks& hooks) {
    return with_operators<G>(settings.variation, [&](auto&& crossover, auto&& mutation) {
        return with_objective_senses(request, [&](ObjectiveSenses senses) {
            return run_nsga3_for<G>(settings, genome, senses, std::move(crossover), std::move(mutation), request,
                                    hooks);
        });
    });
}

}  // namespace

Finished run_nsga3(const config::algorithm::Nsga3& settings, const Real& genome, const Request& request, Hooks& hooks) {
    return run_nsga3_route(settings, genome, request, hooks);
}
Finished run_nsga3(const config::algorithm::Nsga3& settings, const Integer& genome, const Request& request,
                   Hooks& hooks) {
    return run_nsga3_route(settings, genome, request, hooks);
}
Finished run_nsga3(const config::algorithm::Nsga3& settings, const Binary& genome, const Request& request,
                   Hooks& hooks) {
    return run_nsga3_route(settings, genome, request, hooks);
}
Finished run_nsga3(const config::algorithm::Nsga3& settings, const Permutation& genome, const Request& request,
                   Hooks& hooks) {
    return run_nsga3_route(settings, genome, request, hooks);
}
Finished run_nsga3(const config::algorithm::Nsga3& settings, const AdaptiveReal& genome, const Request& request,
                   Hooks& hooks) {
    return run_nsga3_route(settings, genome, request, hooks);
}

}  // namespace quorlane::run
