// "de" on real genomes: the settings reader and the route.

#include "run/de.hpp"

#include "checkpoint/de_codec.hpp"
#include "run/any_algorithm.hpp"
#include "run/control/de.hpp"
#include "run/pieces/messages.hpp"
#include "run/pieces/stop.hpp"
#include "run/routes.hpp"

namespace quorlane::run {

namespace de = algorithm::de;

std::expected<de::DeSettings, std::string> de_settings(const config::De& settings, const Real& genome,
                                                      std::span<const config::Objective> objectives) {
    // Starts from a complete set of defaults, which `l_shade` selects, and then overwrites only
    // what the record gives. The order matters: an assignment made before this line would be lost.
    de::DeSettings made = de::default_settings(genome, true, settings.l_shade);
    if (settings.population_size) made.population_size = *settings.population_size;
    made.seed = settings.seed;
    if (settings.strategy) made.strategy = de_strategy(*settings.strategy);
    if (settings.control) made.control = de_control(*settings.control);
    // Three cases: an absent key keeps the default restarts, OnStagnation replaces them with its
    // own tolerance and patience, and any other alternative switches them off. Resetting to
    // nullopt is needed because the defaults may already hold a restart rule.
    if (settings.restarts) {
        if (const auto* on = std::get_if<config::de::OnStagnation>(&*settings.restarts))
            made.restarts = de::OnStagnation{on->tolerance, on->patience};
        else made.restarts = std::nullopt;
    }
    made.parallel_breeding = settings.parallel_breeding.value_or(false);

    // A refusal here discards the settings made so far; the caller gets only the message.
    auto objective = require_one_objective(objectives);
    if (!objective) return std::unexpected(std::move(objective.error()));
    made.minimize = *objective == config::Objective::Minimize;
    return made;
}

std::expected<de::De, std::string> de_from_config(const config::De& settings, const Real& genome,
                                                  std::span<const config::Objective> objectives) {
    auto made = de_settings(settings, genome, objectives);
    if (!made) return std::unexpected(std::move(made.error()));
    // The algorithm's own checks of the settings happen in create, so values copied above
    // unchecked can still be refused here. Its core error becomes text, giving both failure paths
    // the same string type.
    auto built = de::De::create(std::move(*made));
    if (!built) return std::unexpected(error_message(built.error()));
    return std::move(*built);
}

Finished run_de(const config::De& settings, const Real& genome, const Request& request, Hooks& hooks) {
    auto built = de_from_config(settings, genome, request.objectives);
    if (!built) return Refusal{std::move(built.error())};
    return run_single(std::move(*built), request, hooks);
}

}  // namespace quorlane::run
