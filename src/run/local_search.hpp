/*
 * Builds a local search from its record and runs it, for whichever genome kind `G` is.
 * `local_search_settings` reads the record into typed settings, `create` validates them, and
 * `run_local_search_of` joins the two and hands the result to `run_single`. A failure in either
 * step becomes a `Refusal`, and nothing is run.
 */
#pragma once
// "local_search" on every list genome kind and on real genomes: the neighbour move
// from the kind's mutation builder, then one objective, then the defaults (one
// neighbour per step, "not_worse", no restarts).

#include <expected>
#include <span>
#include <string>

#include "algorithm/local_search/local_search.hpp"
#include "checkpoint/local_search_codec.hpp"
#include "config/enums.hpp"
#include "config/local.hpp"
#include "run/any_algorithm.hpp"
#include "run/control/local.hpp"
#include "run/pieces/list_operators.hpp"
#include "run/pieces/messages.hpp"
#include "run/pieces/stop.hpp"

namespace quorlane::run {

// The move's type comes from `OperatorsOf<G>`, and the settings below name the same one; the two
// must agree for `create` to accept them.
template <class G>
using LocalSearchOf = algorithm::local_search::LocalSearch<G, typename OperatorsOf<G>::Mutation>;

// The acceptance rule of the configuration; "not_worse" when it has none.
algorithm::local_search::Acceptance acceptance_from_config(const std::optional<config::Acceptance>& acceptance);

template <class G>
std::expected<algorithm::local_search::LocalSearchSettings<G, typename OperatorsOf<G>::Mutation>, std::string>
local_search_settings(const config::algorithm::LocalSearch& settings, const G& genome,
                      std::span<const config::Objective> objectives) {
    // With both a bad neighbour and a wrong number of objectives, the neighbour's message is the
    // one reported.
    auto neighbor = OperatorsOf<G>::mutation(settings.neighbor);
    if (!neighbor) return std::unexpected(std::move(neighbor.error()));
    auto objective = require_one_objective(objectives);
    if (!objective) return std::unexpected(std::move(objective.error()));
    algorithm::local_search::LocalSearchSettings<G, typename OperatorsOf<G>::Mutation> made{
        .neighbor = std::move(*neighbor), .kind = genome};
    made.seed = settings.seed;
    // Filled by position, patience before kicks, so the order must follow the fields of
    // `RestartRule`. Without the key, `restart` keeps its initial value.
    if (settings.restart)
        made.restart = algorithm::local_search::RestartRule{settings.restart->patience, settings.restart->kicks};
    made.acceptance = acceptance_from_config(settings.acceptance);
    made.neighbors = settings.neighbors.value_or(1);
    made.minimize = *objective == config::Objective::Minimize;
    return made;
}

// The template to call from other routes; the settings are moved into `create`, and `made` must
// not be read after that.
template <class G>
Finished run_local_search_of(const config::algorithm::LocalSearch& settings, const G& genome, const Request& request,
                             Hooks& hooks) {
    auto made = local_search_settings(settings, genome, request.objectives);
    if (!made) return Refusal{std::move(made.error())};
    auto built = LocalSearchOf<G>::create(std::move(*made));
    if (!built) return Refusal{error_message(built.error())};
    return run_single(std::move(*built), request, hooks);
}

}  // namespace quorlane::run
