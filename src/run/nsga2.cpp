// The "nsga2" route of every list genome kind and of real genomes: the kind's two
// operators (their refusals first), the number of objectives (2 to 6), then for that
// number: no `initial_genomes`, the settings with the defaults of omitted keys
// (crossover rate 0.9, mutation rate 1.0, duplicates eliminated), NSGA-II's own checks
// through error_message, and the run through run_any_front (run/any_front.hpp), whose
// engine and driver every multi-objective algorithm shares. The algorithm itself is
// compiled in multi/instances/.

#include <cstddef>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "checkpoint/nsga2_codec.hpp"
#include "config/multi.hpp"
#include "multi/nsga2.hpp"
#include "run/any_front.hpp"
#include "run/front_route.hpp"
#include "run/pieces/list_operators.hpp"
#include "run/pieces/messages.hpp"
#include "run/routes.hpp"

namespace quorlane::run {

std::string objective_count_message(std::size_t count) {
    return fmt::format("multi-objective algorithms take 2 to 6 objectives, not {}", count);
}

namespace {

template <class G, std::size_t K>
using Nsga2Of = multi::Nsga2<G, typename OperatorsOf<G>::Crossover, typename OperatorsOf<G>::Mutation, K>;

template <class G, std::size_t K>
Finished run_nsga2_for(const config::algorithm::Nsga2& settings, const G& genome,
                       typename OperatorsOf<G>::Crossover crossover, typename OperatorsOf<G>::Mutation mutation,
                       const Request& request, Hooks& hooks) {
    using A = Nsga2Of<G, K>;
    if (settings.initial_genomes) return Refusal{"initial_genomes are the trees of a ql.gp.Gp genome"};
    typename A::Settings filled{
        .genome = genome,
        .objectives = objective_senses<K>(request),
        .population_size = settings.population_size,
        .seed = settings.seed,
        .variation = list_variation<multi::Variation>(settings.variation, std::move(crossover), std::move(mutation)),
    };
    auto built = A::create(std::move(filled));
    if (!built) return Refusal{error_message(built.error())};
    using Any = AnyFront<typename A::Genome, K>;
    return run_any_front<typename A::Genome, K>(Any(std::move(*built)), request, hooks);
}

template <class G>
Finished run_nsga2_route(const config::algorithm::Nsga2& settings, const G& genome, const Request& request,
                         Hooks& hooks) {
    return with_operators<G>(settings.variation, [&](auto&& crossover, auto&& mutation) {
        return for_objective_count(request.objectives.size(), [&](auto k) {
            return run_nsga2_for<G, decltype(k)::value>(settings, genome, std::move(crossover), std::move(mutation),
                                                         request, hooks);
        });
    });
}

}  // namespace

Finished run_nsga2(const config::algorithm::Nsga2& settings, const Real& genome, const Request& request, Hooks& hooks) {
    return run_nsga2_route(settings, genome, request, hooks);
}
Finished run_nsga2(const config::algorithm::Nsga2& settings, const Integer& genome, const Request& request,
                   Hooks& hooks) {
    return run_nsga2_route(settings, genome, request, hooks);
}
Finished run_nsga2(const config::algorithm::Nsga2& settings, const Binary& genome, const Request& request,
                   Hooks& hooks) {
    return run_nsga2_route(settings, genome, request, hooks);
}
Finished run_nsga2(const config::algorithm::Nsga2& settings, const Permutation& genome, const Request& request,
                   Hooks& hooks) {
    return run_nsga2_route(settings, genome, request, hooks);
}
Finished run_nsga2(const config::algorithm::Nsga2& settings, const AdaptiveReal& genome, const Request& request,
                   Hooks& hooks) {
    return run_nsga2_route(settings, genome, request, hooks);
}

}  // namespace quorlane::run
