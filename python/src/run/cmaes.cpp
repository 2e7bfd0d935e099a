// "cmaes" on real genomes, with its defaults; the initial mean is left to CMA-ES.

#include "algorithm/cmaes.hpp"
#include "engine/instances/cmaes.hpp"
#include "lib/errors.hpp"
#include "run/driver.hpp"
#include "run/real_routes.hpp"

namespace quorlane::py::run {

// Translates the configured settings into CmaesSettings, builds the algorithm from them and passes
// it to run_single. The objectives are checked before the algorithm's own settings, and a refusal
// by either check comes back as a message in the RunResult.
RunResult run_cmaes(const config::algorithm::Cmaes& settings, const Real& genome, RunContext& context) {
    namespace cmaes = algorithm::cmaes;
    auto objective = require_one_objective(context.objectives);
    if (!objective) return std::move(objective.error());

    cmaes::CmaesSettings made{.genome = genome};
    made.population_size = settings.population_size;
    made.seed = settings.seed;
    made.initial_step = settings.initial_step.value_or(0.3);
    made.min_step = settings.min_step.value_or(0.0);
    made.diagonal = settings.covariance.value_or(config::Covariance::Full) == config::Covariance::Diagonal;
    made.minimize = *objective == config::Objective::Minimize;
    // The cast goes by numeric value, so both CmaesRestarts enumerations must give the same choice
    // the same number; reordering one of them would silently select another.
    made.restarts = static_cast<cmaes::CmaesRestarts>(settings.restarts.value_or(config::CmaesRestarts::Never));

    auto built = cmaes::Cmaes::create(std::move(made));
    if (!built) return error_message(built.error());
    return run_single(std::move(*built), context);
}

}  // namespace quorlane::py::run
