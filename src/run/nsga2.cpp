// The "nsga2" route of every list genome kind and of real genomes: the kind's two
// operators (their refusals first), the number of objectives (2 to 6), then: no
// `initial_genomes`, the settings with the defaults of omitted keys
// (crossover rate 0.9, mutation rate 1.0, duplicates eliminated), NSGA-II's own checks
// through error_message, and the run through run_any_front (run/any_front.hpp), whose
// engine and driver every multi-objective algorithm shares. The algorithm itself is
// compiled in multi/instances/.

#include <cstddef>
#include <expected>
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

template <class G>
Finished run_nsga2_route(const config::algorithm::Nsga2& settings, const G& genome, const Request& request,
                         Hooks& hooks) {
    using Settings = multi::Nsga2Settings<G, typename OperatorsOf<G>::Crossover, typename OperatorsOf<G>::Mutation>;
    return run_bred_route<multi::Nsga2, G>(
        settings, request, hooks,
        [&](ObjectiveSenses senses, auto&& variation) -> std::expected<Settings, std::string> {
            if (settings.initial_genomes) return std::unexpected("initial_genomes are the trees of a ql.gp.Gp genome");
            return Settings{
                .genome = genome,
                .objectives = senses,
                .population_size = settings.population_size,
                .seed = settings.seed,
                .variation = std::move(variation),
            };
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
