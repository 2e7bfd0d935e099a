/*
 * Builds the settings of a NEAT run from its configuration keys. It starts from the initial values
 * of NeatSettings and overwrites a field only where its optional key is present, while the seed,
 * the sizes and the direction are set on every call. Values are taken as given, with no range
 * check here.
 */
#include "neat/settings.hpp"

namespace quorlane::neat {

NeatSettings settings_from_config(const config::Neat& keys, std::uint64_t inputs, std::uint64_t outputs, bool minimize) {
    NeatSettings s;  // its initial values are the defaults
    s.seed = keys.seed;
    s.inputs = inputs;
    s.outputs = outputs;
    s.minimize = minimize;
    if (keys.population_size) s.population_size = *keys.population_size;
    // std::tie assigns by position, so the fields must stand in the order of the config tuple; two
    // fields of the same type swapped would still compile.
    if (keys.compatibility) std::tie(s.c_excess, s.c_disjoint, s.c_weight, s.threshold) = *keys.compatibility;
    if (keys.weight_mutation) std::tie(s.weight_rate, s.replace_probability) = *keys.weight_mutation;
    if (keys.weight_deviations) std::tie(s.perturb_deviation, s.new_weight_deviation) = *keys.weight_deviations;
    if (keys.structural_mutation) std::tie(s.add_node, s.add_connection) = *keys.structural_mutation;
    if (keys.reproduction) std::tie(s.mutation_only, s.interspecies, s.disable) = *keys.reproduction;
    if (keys.selection) std::tie(s.elitism, s.survival) = *keys.selection;
    if (keys.stagnation) s.stagnation = *keys.stagnation;
    if (keys.activation) s.activation = *keys.activation;
    if (keys.feed_forward) s.feed_forward = *keys.feed_forward;
    if (keys.initial) s.unconnected = *keys.initial == config::InitialTopology::Unconnected;
    if (keys.sharing) s.raw_sharing = *keys.sharing == config::Sharing::Raw;
    return s;
}

}  // namespace quorlane::neat
