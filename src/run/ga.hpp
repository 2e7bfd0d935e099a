#pragma once
// The settings of the genetic algorithm from a "ga" record, for the genome kinds
// whose branches share them (the list kinds and real genomes, directly and as island
// members): the operators by the kind's builders, one objective required, and the
// defaults of the omitted keys (crossover rate 0.9, mutation rate 1.0, the
// algorithm's own scheme, no parallel breeding). The first refusal's text is the
// result; it comes in the order initial genomes, selection, crossover, mutation,
// objectives.

#include <expected>
#include <span>
#include <string>

#include "algorithm/ga.hpp"
#include "config/enums.hpp"
#include "config/ga.hpp"
#include "run/pieces/ga.hpp"
#include "run/pieces/list_operators.hpp"
#include "run/pieces/messages.hpp"
#include "run/pieces/stop.hpp"

namespace quorlane::run {

algorithm::ga::Scheme scheme_of(const config::Scheme& scheme);

template <class G>
std::expected<typename GaOf<G>::Settings, std::string> single_objective(const config::Ga& settings, G genome,
                                                                    std::span<const config::Objective> objectives) {
    using Operators = OperatorsOf<G>;
    if (settings.initial_genomes) return std::unexpected("initial_genomes are the trees of a ql.gp.Gp genome");
    auto select = any_select(settings.select);
    if (!select) return std::unexpected(std::move(select.error()));
    auto crossover = Operators::crossover(settings.crossover);
    if (!crossover) return std::unexpected(std::move(crossover.error()));
    auto mutation = Operators::mutation(settings.mutate);
    if (!mutation) return std::unexpected(std::move(mutation.error()));
    auto objective = require_one_objective(objectives);
    if (!objective) return std::unexpected(std::move(objective.error()));

    typename GaOf<G>::Settings ga{.select = std::move(*select),
                                  .crossover = std::move(*crossover),
                                  .mutate = std::move(*mutation),
                                  .genome = std::move(genome)};
    ga.population_size = settings.population_size;
    ga.seed = settings.seed;
    ga.crossover_rate = settings.crossover_rate.value_or(0.9);
    ga.mutation_rate = settings.mutation_rate.value_or(1.0);
    if (settings.scheme) ga.scheme = scheme_of(*settings.scheme);
    ga.parallel_breeding = settings.parallel_breeding.value_or(false);
    ga.minimize = *objective == config::Objective::Minimize;
    return ga;
}

// The genetic algorithm from its record, checked by its validating constructor.
template <class G>
std::expected<GaOf<G>, std::string> ga_from_config(const config::Ga& settings, const G& genome,
                                                   std::span<const config::Objective> objectives) {
    auto filled = single_objective(settings, genome, objectives);
    if (!filled) return std::unexpected(std::move(filled.error()));
    auto built = GaOf<G>::create(std::move(*filled));
    if (!built) return std::unexpected(error_message(built.error()));
    return std::move(*built);
}

}  // namespace quorlane::run
