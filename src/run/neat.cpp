// The branch of a "network" genome: NEAT evolves it, and nothing else does.

#include "run/neat.hpp"

#include <tuple>
#include <variant>

#include "checkpoint/neat_codec.hpp"
#include "run/any_algorithm.hpp"
#include "run/control/neat.hpp"
#include "run/pieces/messages.hpp"
#include "run/pieces/stop.hpp"
#include "run/routes.hpp"

namespace quorlane::run {

// Overlays the keys that are present on a default-constructed NeatSettings: an omitted key skips
// its assignment, so the defaults live in that struct and are not repeated here. Values are copied
// as given; a combination that NEAT rejects surfaces later, from Neat::create in run_network.
neat::NeatSettings neat_settings(const config::Neat& keys, std::uint64_t inputs, std::uint64_t outputs,
                                 bool minimize) {
    neat::NeatSettings s;  // its initial values are the defaults
    s.seed = keys.seed;
    s.inputs = inputs;
    s.outputs = outputs;
    s.minimize = minimize;
    if (keys.population_size) s.population_size = *keys.population_size;
    // The grouped keys are unpacked by position, so the members inside each std::tie must stand in
    // the order of the key's elements. With compatibility (1.0, 1.0, 0.4, 3.0), c_weight becomes
    // 0.4 and threshold 3.0; two numeric members swapped here would still compile.
    if (keys.compatibility) std::tie(s.c_excess, s.c_disjoint, s.c_weight, s.threshold) = *keys.compatibility;
    if (keys.weight_mutation) std::tie(s.weight_rate, s.replace_probability) = *keys.weight_mutation;
    if (keys.weight_deviations) std::tie(s.perturb_deviation, s.new_weight_deviation) = *keys.weight_deviations;
    if (keys.structural_mutation) std::tie(s.add_node, s.add_connection) = *keys.structural_mutation;
    if (keys.reproduction) std::tie(s.mutation_only, s.interspecies, s.disable) = *keys.reproduction;
    if (keys.selection) std::tie(s.elitism, s.survival) = *keys.selection;
    if (keys.stagnation) s.stagnation = *keys.stagnation;
    if (keys.activation) s.activation = *keys.activation;
    if (keys.feed_forward) s.feed_forward = *keys.feed_forward;
    // A key that is present writes the flag either way: any topology other than Unconnected sets
    // it to false, whatever the default was. Sharing below works alike.
    if (keys.initial) s.unconnected = *keys.initial == config::InitialTopology::Unconnected;
    if (keys.sharing) s.raw_sharing = *keys.sharing == config::Sharing::Raw;
    return s;
}

Finished run_network(const config::genome::Network& genome, const config::Algorithm& algorithm,
                     const Request& request, Hooks& hooks) {
    // get_if gives null when the variant holds another algorithm, which makes this the first
    // refusal, ahead of the objective count and NEAT's own checks.
    const auto* keys = std::get_if<config::Neat>(&algorithm);
    if (keys == nullptr) return Refusal{"a network genome is Neat's: use ql.Neat"};
    auto objective = require_one_objective(request.objectives);
    if (!objective) return Refusal{std::move(objective.error())};
    const neat::NeatSettings settings = neat_settings(*keys, genome.inputs, genome.outputs,
                                                      *objective == config::Objective::Minimize);
    auto built = neat::Neat::create(settings);
    if (!built) return Refusal{error_message(built.error())};
    return run_single(std::move(*built), request, hooks);
}

}  // namespace quorlane::run
