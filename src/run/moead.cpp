// The "moead" route of every list genome kind, of real genomes and, with the
// "differential_evolution" crossover, of real genomes bred by differential evolution:
// the two operators (their refusals first; the differential-evolution crossover's own
// checks, then the mutation's), the number of objectives (2 to 6), then, compiled once
// for every number:
// the `weights` rows (each with a value per objective), no `eliminate_duplicates`, the
// settings with the defaults of omitted keys (20 neighbours, mating within them 0.9, at
// most 2 replacements, Tchebycheff, both rates 1.0), MOEA/D's own checks through
// error_message, and the run through run_any_front (run/any_front.hpp), whose engine and
// driver every multi-objective algorithm shares. The algorithm itself is compiled in
// multi/moead/instances/.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <vector>
#include <utility>
#include <variant>

#include "checkpoint/moead_codec.hpp"
#include "config/multi.hpp"
#include "internal_failure.hpp"
#include "multi/moead/moead.hpp"
#include "run/any_front.hpp"
#include "run/front_route.hpp"
#include "run/pieces/list_operators.hpp"
#include "run/pieces/messages.hpp"
#include "run/routes.hpp"
#include "run/row_to_point.hpp"

namespace quorlane::run {

namespace {

constexpr const char* moead_duplicates_refusal =
    "Moead has no eliminate_duplicates: it replaces its neighbors one child at a time";

multi::moead::Decomposition moead_decomposition(const std::optional<config::Decomposition>& configured) {
    if (!configured) return multi::moead::Decomposition::tchebycheff();
    if (const auto* pbi = std::get_if<config::decomposition::Pbi>(&*configured))
        return multi::moead::Decomposition::pbi(pbi->theta);
    return multi::moead::Decomposition::tchebycheff();
}

// The `weights` rows as points of `count` values, or the refusal's message.
std::expected<std::vector<ObjectiveValues>, std::string> moead_weights(const config::algorithm::Moead& settings,
                                                                       std::size_t count) {
    return with_objective_count(count, [&]<std::size_t K>() -> std::expected<std::vector<ObjectiveValues>, std::string> {
        auto rows = row_to_point<K>(settings.weights, "weights");
        if (!rows) return std::unexpected(std::move(rows.error()));
        return std::vector<ObjectiveValues>(rows->begin(), rows->end());
    });
}

template <class G, class C, class M>
Finished run_moead_for(const config::algorithm::Moead& settings, const G& genome, C crossover, M mutation,
                       ObjectiveSenses senses, const Request& request, Hooks& hooks) {
    using A = multi::moead::Moead<G, C, M>;
    auto weights = moead_weights(settings, senses.size());
    if (!weights) return Refusal{std::move(weights.error())};
    if (settings.variation.eliminate_duplicates) return Refusal{moead_duplicates_refusal};
    typename A::Settings filled{
        .genome = genome,
        .objectives = senses,
        .weights = std::move(*weights),
        .neighbors = settings.neighbors.value_or(20),
        .neighbor_mating = settings.neighbor_mating.value_or(0.9),
        .max_replacements = settings.max_replacements.value_or(2),
        .decomposition = moead_decomposition(settings.decomposition),
        .seed = settings.seed,
        .crossover = std::move(crossover),
        .mutate = std::move(mutation),
        .crossover_rate = settings.variation.crossover_rate.value_or(1.0),
        .mutation_rate = settings.variation.mutation_rate.value_or(1.0),
    };
    auto built = A::create(std::move(filled));
    if (!built) return Refusal{error_message(built.error())};
    using Any = AnyFront<typename A::Genome>;
    return run_any_front<typename A::Genome>(Any(std::move(*built), senses.size()), request, hooks);
}

// The objective count, given the two built operators.
template <class G, class C, class M>
Finished run_moead_k(const config::algorithm::Moead& settings, const G& genome, C crossover, M mutation,
                     const Request& request, Hooks& hooks) {
    return with_objective_senses(request, [&](ObjectiveSenses senses) {
        return run_moead_for<G, C, M>(settings, genome, std::move(crossover), std::move(mutation), senses, request,
                                      hooks);
    });
}

template <class G>
Finished run_moead_route(const config::algorithm::Moead& settings, const G& genome, const Request& request,
                         Hooks& hooks) {
    return with_operators<G>(settings.variation, [&](auto&& crossover, auto&& mutation) {
        return run_moead_k(settings, genome, std::move(crossover), std::move(mutation), request, hooks);
    });
}

}  // namespace

Finished run_moead(const config::algorithm::Moead& settings, const Real& genome, const Request& request, Hooks& hooks) {
    return run_moead_route(settings, genome, request, hooks);
}
Finished run_moead(const config::algorithm::Moead& settings, const Integer& genome, const Request& request,
                   Hooks& hooks) {
    return run_moead_route(settings, genome, request, hooks);
}
Finished run_moead(const config::algorithm::Moead& settings, const Binary& genome, const Request& request,
                   Hooks& hooks) {
    return run_moead_route(settings, genome, request, hooks);
}
Finished run_moead(const config::algorithm::Moead& settings, const Permutation& genome, const Request& request,
                   Hooks& hooks) {
    return run_moead_route(settings, genome, request, hooks);
}
Finished run_moead(const config::algorithm::Moead& settings, const AdaptiveReal& genome, const Request& request,
                   Hooks& hooks) {
    return run_moead_route(settings, genome, request, hooks);
}

Finished run_moead_de(const config::algorithm::Moead& settings, const Real& genome, const Request& request,
                      Hooks& hooks) {
    const auto* configured = std::get_if<config::crossover::DifferentialEvolution>(&settings.variation.crossover);
    QUORLANE_ENSURE(configured != nullptr, "the differential-evolution route is taken for its crossover only");
    const auto repair = configured->repair.value_or(config::Repair::Bounce) == config::Repair::Random
                            ? multi::moead::DeRepair::Random
                            : multi::moead::DeRepair::Bounce;
    auto crossover = multi::moead::DifferentialEvolutionCrossover::create(configured->f, configured->cr, repair);
    if (!crossover) return Refusal{error_message(crossover.error())};
    auto mutation = real_mutation(settings.variation.mutate);
    if (!mutation) return Refusal{std::move(mutation.error())};
    return run_moead_k(settings, genome, std::move(*crossover), std::move(*mutation), request, hooks);
}

}  // namespace quorlane::run
