// The NEAT settings a run builds from its "neat" keys: omitted keys take the defaults,
// and the algorithm refuses the settings in its own order.

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "config/neat.hpp"
#include "neat/neat.hpp"
#include "run/neat.hpp"

namespace quorlane::run::neat_settings_test {
namespace {

TEST(NeatSettings, OmittedKeysTakeTheDefaults) {
    const neat::NeatSettings s = neat_settings(config::Neat{}, 2, 1, true);
    const double reals[] = {s.c_excess, s.c_disjoint, s.c_weight, s.threshold, s.weight_rate, s.replace_probability,
                            s.perturb_deviation, s.new_weight_deviation, s.add_node, s.add_connection,
                            s.mutation_only, s.interspecies, s.disable, s.survival};
    const double want[] = {1.0, 1.0, 0.4, 3.0, 0.8, 0.1, 1.0, 1.0, 0.03, 0.05, 0.25, 0.001, 0.75, 0.2};
    for (int i = 0; i < 14; ++i) EXPECT_EQ(reals[i], want[i]) << i;
    EXPECT_EQ(s.population_size, 150u);
    EXPECT_EQ(s.elitism, 5u);
    EXPECT_EQ(s.stagnation, 15u);
    EXPECT_EQ(s.activation, neat::Activation::SteepSigmoid);
    EXPECT_TRUE(s.feed_forward);
    EXPECT_FALSE(s.unconnected);
    EXPECT_FALSE(s.raw_sharing);
    EXPECT_TRUE(s.minimize);
    EXPECT_FALSE(s.seed);

    config::Neat keys;
    keys.sharing = config::Sharing::Raw;
    keys.selection = std::pair<std::uint64_t, double>{5, 0};
    auto refused = neat::Neat::create(neat_settings(keys, 2, 1, true));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().setting(), "selection") << "checked before sharing";
    keys.selection.reset();
    EXPECT_EQ(neat::Neat::create(neat_settings(keys, 2, 1, true)).error().message(),
              "invalid setting `sharing`: raw fitness sharing needs maximization");
}

}  // namespace
}  // namespace quorlane::run::neat_settings_test
