// The "spea2" route of every list genome kind and of real genomes: the kind's two
// operators (their refusals first), the number of objectives (2 to 6), then the
// settings with the defaults of omitted keys (crossover rate 0.9, mutation rate 1.0,
// duplicates eliminated), SPEA2's own checks through error_message, and the run through
// run_any_front (run/any_front.hpp), compiled once per genome kind for every
// multi-objective algorithm. The algorithm is compiled in multi/spea2/spea2.cpp.

#include <array>
#include <cstddef>
#include <string>
#include <utility>

#include "config/multi.hpp"
#include "checkpoint/spea2_codec.hpp"
#include "multi/spea2/spea2.hpp"
#include "run/any_front.hpp"
#include "run/front_route.hpp"
#include "run/pieces/list_operators.hpp"
#include "run/pieces/messages.hpp"
#include "run/routes.hpp"

namespace quorlane::run {

namespace {

template <class G>
using Spea2Of =
    multi::spea2::Spea2<G, typename OperatorsOf<G>::Crossover, typename OperatorsOf<G>::Mutation>;

template <class G>
Finished run_spea2_for(const config::algorithm::Spea2& settings, const G& genome,
                          typename OperatorsOf<G>::Crossover crossover, typename OperatorsOf<G>::Mutation mutation,
                          ObjectiveSenses senses, const Request& request, Hooks& hooks) {
    using A = Spea2Of<G>;
    typename A::Settings filled{
        .genome = genome,
        .objectives = senses,
        .population_size = settings.population_size,
        .seed = settings.seed,
        .variation = list_variation<multi::Variation>(settings.variation, std::move(crossover), std::move(mutation)),
    };
    auto built = A::create(std::move(filled));
    if (!built) return Refusal{error_message(built.error())};
    using Any = AnyFront<typename A::Genome>;
    return run_any_front<typename A::Genome>(Any(std::move(*built), senses.size()), request, hooks);
}

template <class G>
Finished run_spea2_route(const config::algorithm::Spea2& settings, const G& genome, const Request& request,
                            Hooks& hooks) {
    return with_operators<G>(settings.variation, [&](auto&& crossover, auto&& mutation) {
        return with_objective_senses(request, [&](ObjectiveSenses senses) {
            return run_spea2_for<G>(settings, genome, std::move(crossover), std::move(mutation), senses, request,
                                   hooks);
        });
    });
}

}  // namespace

Finished run_spea2(const config::algorithm::Spea2& settings, const Real& genome, const Request& request,
                   Hooks& hooks) {
    return run_spea2_route(settings, genome, request, hooks);
}

Finished run_spea2(const config::algorithm::Spea2& settings, const Integer& genome, const Request& request,
                   Hooks& hooks) {
    return run_spea2_route(settings, genome, request, hooks);
}

Finished run_spea2(const config::algorithm::Spea2& settings, const Binary& genome, const Request& request,
                   Hooks& hooks) {
    return run_spea2_route(settings, genome, request, hooks);
}

Finished run_spea2(const config::algorithm::Spea2& settings, const Permutation& genome, const Request& request,
                   Hooks& hooks) {
    return run_spea2_route(settings, genome, request, hooks);
}

Finished run_spea2(const config::algorithm::Spea2& settings, const AdaptiveReal& genome, const Request& request,
                   Hooks& hooks) {
    return run_spea2_route(settings, genome, request, hooks);
}

}  // namespace quorlane::run
