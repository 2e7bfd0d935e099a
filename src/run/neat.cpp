// The branch of a "network" genome: NEAT evolves it, and nothing else does.

#include <variant>

#include "checkpoint/neat_codec.hpp"
#include "neat/settings.hpp"
#include "run/any_algorithm.hpp"
#include "run/control/neat.hpp"
#include "run/messages.hpp"
#include "run/routes.hpp"
#include "run/stop.hpp"

namespace quorlane::run {

Finished run_network(const config::genome::Network& genome, const config::Algorithm& algorithm,
                     const Request& request, Hooks& hooks) {
    const auto* keys = std::get_if<config::Neat>(&algorithm);
    if (keys == nullptr) return Refusal{"a network genome is Neat's: use ql.Neat"};
    auto objective = require_one_objective(request.objectives);
    if (!objective) return Refusal{std::move(objective.error())};
    const neat::NeatSettings settings = neat::settings_from_config(*keys, genome.inputs, genome.outputs,
                                                                   *objective == config::Objective::Minimize);
    auto built = neat::Neat::create(settings);
    if (!built) return Refusal{error_message(built.error())};
    return run_single(std::move(*built), request, hooks);
}

}  // namespace quorlane::run
