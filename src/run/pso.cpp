// "pso" on real genomes. The inertia, accelerations and velocity limit have no
// configuration key: the swarm's own defaults apply.

#include "run/pso.hpp"

#include "checkpoint/pso_codec.hpp"
#include "run/any_algorithm.hpp"
#include "run/control/swarm.hpp"
#include "run/pieces/messages.hpp"
#include "run/pieces/stop.hpp"
#include "run/routes.hpp"

namespace quorlane::run {

namespace pso = algorithm::pso;

// A missing or surplus objective comes back as the message; no settings are made then.
std::expected<pso::PsoSettings, std::string> pso_settings(const config::algorithm::Pso& settings, const Real& genome,
                                                         std::span<const config::Objective> objectives) {
    auto objective = require_one_objective(objectives);
    if (!objective) return std::unexpected(std::move(objective.error()));

    // Fields not assigned below keep what PsoSettings gives them by default.
    pso::PsoSettings made{.representation = genome};
    made.population_size = settings.population_size;
    made.topology.ring = settings.ring;
    made.seed = settings.seed;
    // Written out here with the accelerations and the velocity limit, so a change to the defaults
    // inside PsoSettings does not reach runs made by this route.
    made.inertia = 0.7298;
    made.acceleration = {1.49618, 1.49618};
    made.max_velocity = 1.0;
    // Any objective other than Minimize makes this false.
    made.minimize = *objective == config::Objective::Minimize;
    return made;
}

Finished run_pso(const config::algorithm::Pso& settings, const Real& genome, const Request& request, Hooks& hooks) {
    auto made = pso_settings(settings, genome, request.objectives);
    if (!made) return Refusal{std::move(made.error())};
    // The settings are moved from here on. This error is a library one and needs error_message to
    // become text, while pso_settings already gives a string.
    auto built = pso::Pso::create(std::move(*made));
    if (!built) return Refusal{error_message(built.error())};
    return run_single(std::move(*built), request, hooks);
}

}  // namespace quorlane::run
