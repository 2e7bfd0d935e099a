// "cmaes" on real genomes, with its defaults; the initial mean is left to CMA-ES.

#include "run/cmaes.hpp"

#include "checkpoint/cmaes_codec.hpp"
#include "run/any_algorithm.hpp"
#include "run/control/swarm.hpp"
#include "run/pieces/messages.hpp"
#include "run/pieces/stop.hpp"
#include "run/routes.hpp"

namespace quorlane::run {

namespace cmaes = algorithm::cmaes;

// Turns the configuration record into engine settings. An error here can come from the objectives
// alone; the numbers go on unchecked to Cmaes::create.
std::expected<cmaes::CmaesSettings, std::string> cmaes_settings(const config::algorithm::Cmaes& settings,
                                                               const Real& genome,
                                                               std::span<const config::Objective> objectives) {
    auto objective = require_one_objective(objectives);
    if (!objective) return std::unexpected(std::move(objective.error()));

    cmaes::CmaesSettings made{.genome = genome};
    // Handed over without a default, unlike the step settings below.
    made.population_size = settings.population_size;
    made.seed = settings.seed;
    made.initial_step = settings.initial_step.value_or(0.3);
    made.min_step = settings.min_step.value_or(0.0);
    made.diagonal = settings.covariance.value_or(config::Covariance::Full) == config::Covariance::Diagonal;
    made.minimize = *objective == config::Objective::Minimize;
    // The cast carries the number across and not the name, so both CmaesRestarts enums must give
    // matching enumerators the same value. Reordering one of them alone would still compile and
    // would pick another restart scheme.
    made.restarts = static_cast<cmaes::CmaesRestarts>(settings.restarts.value_or(config::CmaesRestarts::Never));
    return made;
}

// Refuses at two points, with the text from the settings or with the message of the engine's
// error, and starts the run once both have passed.
Finished run_cmaes(const config::algorithm::Cmaes& settings, const Real& genome, const Request& request,
                   Hooks& hooks) {
    auto made = cmaes_settings(settings, genome, request.objectives);
    if (!made) return Refusal{std::move(made.error())};
    auto built = cmaes::Cmaes::create(std::move(*made));
    if (!built) return Refusal{error_message(built.error())};
    return run_single(std::move(*built), request, hooks);
}

}  // namespace quorlane::run
