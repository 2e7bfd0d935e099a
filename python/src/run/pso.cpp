// "pso" on real genomes. The inertia, accelerations and velocity limit have no
// configuration key: the swarm's own defaults apply.

#include "algorithm/pso.hpp"
#include "engine/instances/pso.hpp"
#include "lib/errors.hpp"
#include "run/driver.hpp"
#include "run/real_routes.hpp"

namespace quorlane::py::run {

RunResult run_pso(const config::algorithm::Pso& settings, const Real& genome, RunContext& context) {
    namespace pso = algorithm::pso;
    auto objective = require_one_objective(context.objectives);
    if (!objective) return std::move(objective.error());

    pso::PsoSettings made{.representation = genome};
    made.population_size = settings.population_size;
    made.topology.ring = settings.ring;
    made.seed = settings.seed;
    made.inertia = 0.7298;
    made.acceleration = {1.49618, 1.49618};
    made.max_velocity = 1.0;
    made.minimize = *objective == config::Objective::Minimize;

    auto built = pso::Pso::create(std::move(made));
    if (!built) return error_message(built.error());
    return run_single(std::move(*built), context);
}

}  // namespace quorlane::py::run
