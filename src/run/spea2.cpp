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
Finished run_spea2_route(const config::algorithm::Spea2& settings, const G& genome, const Request& request,
                         Hooks& hooks) {
    return run_bred_route<multi::spea2::Spea2, G>(settings, request, hooks, [&](ObjectiveSenses senses, auto&& variation) {
        return multi::spea2::Spea2Settings<G, typename OperatorsOf<G>::Crossover, typename OperatorsOf<G>::Mutation>{
            .genome = genome,
            .objectives = senses,
            .population_size = settings.population_size,
            .seed = settings.seed,
            .variation = std::move(variation),
        };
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
