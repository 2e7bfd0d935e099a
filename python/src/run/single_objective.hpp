#pragma once
// The settings of the genetic algorithm from a "ga" record, for the genome kinds
// whose branches share them (the list kinds and real genomes, directly and as island
// members): the operators by the kind's builders, one objective required, and the
// defaults of the omitted keys. The first refusal's text is the result; it comes in
// the order initial genomes, selection, crossover, mutation, objectives.

#include <expected>
#include <string>

#include "algorithm/ga.hpp"
#include "config/ga.hpp"
#include "operators/list_operators.hpp"
#include "run/context.hpp"
#include "run/stop.hpp"

namespace quorlane::py::run {

template <class G>
using GaOf = algorithm::ga::Ga<G, op::AnySelect, typename operators::OperatorsOf<G>::Crossover,
                               typename operators::OperatorsOf<G>::Mutation>;

algorithm::ga::Scheme scheme_of(const config::Scheme& scheme);

template <class G>
std::expected<typename GaOf<G>::Settings, std::string> single_objective(G genome, const config::Ga& settings,
                                                                         const RunContext& context) {
    using Operators = operators::OperatorsOf<G>;
    if (settings.initial_genomes) return std::unexpected("initial_genomes are the trees of a ql.gp.Gp genome");
    auto select = operators::any_select(settings.select);
    if (!select) return std::unexpected(std::move(select.error()));
    auto crossover = Operators::crossover(settings.crossover);
    if (!crossover) return std::unexpected(std::move(crossover.error()));
    auto mutation = Operators::mutation(settings.mutate);
    if (!mutation) return std::unexpected(std::move(mutation.error()));
    auto objective = require_one_objective(context.objectives);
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

}  // namespace quorlane::py::run
