/*
 * Checks what an island model accepts when it is built and the state it starts in. `create` takes
 * ready-made members and settings and either returns a model or refuses with the first reason
 * found, so the cases also fix the order of its checks. A separate check adds up the members'
 * populations against the storage cap and is tested through a small substitute type. The last test
 * looks at a new model's seed, random stream, counters and defaults, and at its members' streams,
 * which building must not advance.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "algorithm/islands.hpp"
#include "islands/islands_fixtures.hpp"

namespace quorlane::algorithm::islands::construction_test {
namespace {

using namespace islands_test;

// Members made here differ only in bounds and seed, so a refusal between two of them comes from
// the bounds.
de::De with_bounds(double low, double high, std::uint64_t seed) {
    de::DeSettings s = de::default_settings(line(low, high), true, std::nullopt);
    s.population_size = 4;
    s.seed = seed;
    return *de::De::create(std::move(s));
}

TEST(IslandsConstruction, ChecksInOrder) {
    struct Case {
        const char* why;
        // A function rather than a vector, so each case builds fresh members when its turn comes
        // and hands them to `create` as a temporary. An empty `{}` for the settings means the
        // defaults, which the last test pins as a ring, interval 10 and 2 migrants.
        std::function<std::vector<de::De>()> members;
        IslandSettings settings;
        const char* message;  // nullptr: accepted
    };
    // Three members that fit together, so only the settings can cause a refusal in the cases that
    // use them.
    auto three = [] {
        return std::vector<de::De>{with_bounds(-1, 1, 1), with_bounds(-1, 1, 2), with_bounds(-1, 1, 3)};
    };
    // Members are compared with island 0, and the message names the first that differs. Bounds
    // compare as numbers, so -0.0 and 0.0 match. An isolated topology skips the checks of
    // `interval` and `migrants`, as no one migrates; elsewhere 0 is refused, and when both are 0
    // the interval is reported.
    const Case cases[] = {
        {"two islands on a ring", [] { return std::vector<de::De>{with_bounds(-1, 1, 1), with_bounds(-1, 1, 2)}; },
         {Topology::Ring, 1, 1, 5}, nullptr},
        {"no island", [] { return std::vector<de::De>{}; }, {}, "invalid setting `islands`: at least 2 islands, got 0"},
        {"one island", [] { return std::vector<de::De>{with_bounds(-1, 1, 1)}; }, {},
         "invalid setting `islands`: at least 2 islands, got 1"},
        {"another objective",
         [] {
             std::vector<de::De> members{with_bounds(-1, 1, 1), with_bounds(-1, 1, 2)};
             members.push_back(de_island({1, 2, 3, 4}, 3, false));
             return members;
         },
         {}, "invalid setting `islands`: the islands must share an objective"},
        {"objective before representation",
         [] {
             // The bounds differ from those in the case above, yet the expected reason stays the
             // objective.
             std::vector<de::De> members{with_bounds(-1, 2, 1)};
             members.push_back(de_island({1, 2, 3, 4}, 3, false));
             return members;
         },
         {}, "invalid setting `islands`: the islands must share an objective"},
        {"island 1 has other bounds", [] { return std::vector<de::De>{with_bounds(-1, 1, 1), with_bounds(-1, 2, 2)}; },
         {},
         "invalid setting `islands`: the islands must share a representation, so migrants fit: island 1 has another "
         "one than island 0"},
        {"only island 2 differs",
         [] { return std::vector<de::De>{with_bounds(-1, 1, 1), with_bounds(-1, 1, 2), with_bounds(0, 1, 3)}; }, {},
         "invalid setting `islands`: the islands must share a representation, so migrants fit: island 2 has another "
         "one than island 0"},
        {"-0.0 equals 0.0", [] { return std::vector<de::De>{with_bounds(-0.0, 1, 1), with_bounds(0.0, 1, 2)}; }, {},
         nullptr},
        {"a member that has run",
         [] {
             // The member that has run is the second one, so looking at island 0 alone would not
             // be enough.
             std::vector<de::De> members{with_bounds(-1, 1, 1), with_bounds(-1, 1, 2)};
             step(members[1], sphere);
             return members;
         },
         {}, "invalid setting `islands`: the islands must not have run yet"},
        {"interval 0 on a ring", three, {Topology::Ring, 0, 2, std::nullopt},
         "invalid setting `interval`: at least 1 generation"},
        {"interval and migrants 0, isolated", three, {Topology::Isolated, 0, 0, std::nullopt}, nullptr},
        {"migrants 0, fully connected", three, {Topology::FullyConnected, 5, 0, std::nullopt},
         "invalid setting `migrants`: at least 1"},
        {"interval reported before migrants", three, {Topology::Random, 0, 0, std::nullopt},
         "invalid setting `interval`: at least 1 generation"},
    };
    for (const Case& c : cases) {
        Result<DeIslands> made = DeIslands::create(c.members(), c.settings);
        if (c.message == nullptr) {
            // `error()` is evaluated only if the assertion fails, so it is not called on an
            // accepted model.
            EXPECT_TRUE(made) << c.why << ": " << made.error().message();
        } else {
            ASSERT_FALSE(made) << c.why;
            EXPECT_EQ(made.error().message(), c.message) << c.why;
        }
    }
}

TEST(IslandsConstruction, GeneticAlgorithmMembers) {
    // The third member differs in the second argument, 4 instead of 3, and is refused as island 2.
    std::vector<ga::RealGa> members{ga_island(6, 3, 1), ga_island(6, 3, 2)};
    members.push_back(ga_island(6, 4, 3));
    const auto refused = RealGaIslands::create(std::move(members), {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(),
              "invalid setting `islands`: the islands must share a representation, so migrants fit: island 2 has "
              "another one than island 0");
    // The first argument may differ between islands, here 6 and 8: it is not part of the shared
    // representation.
    EXPECT_TRUE(RealGaIslands::create({ga_island(6, 3, 1), ga_island(8, 3, 2)}, {}));
}

// Each island keeps its own table under the storage cap; the first ask lists all of
// them in one, which is refused when the islands together pass the cap.
TEST(IslandsConstruction, CombinedPopulationsUnderTheStorageCap) {
    // The check needs only `population()` and its size here, so one byte stands for an individual
    // and the cap can be reached without storing millions of genes. The span points into `members`
    // and is valid only while the `Member` lives.
    struct Member {
        std::vector<char> members;
        std::span<const char> population() const { return members; }
    };
    auto sizes = [](std::vector<std::size_t> counts) {
        std::vector<Member> out;
        for (std::size_t n : counts) out.push_back({std::vector<char>(n)});
        return out;
    };
    const Real wide = *Real::create(Bound{0.0, 1.0}, 1048576);
    const Binary bits = *Binary::create(16777216);  // 262144 words each
    // The cap itself is allowed: 100 + 28 = 128 individuals of 1048576 genes make exactly
    // 134217728 values. One more island with a single individual goes over, although each island
    // alone is far below the cap.
    EXPECT_TRUE(detail::check_combined_population<Member>(sizes({100, 28}), wide));
    EXPECT_EQ(detail::check_combined_population<Member>(sizes({100, 28, 1}), wide).error().message(),
              "invalid setting `islands`: 129 individuals of 1048576 genes need 135266304 values, above the limit of "
              "134217728");
    // Bits are counted in 64-bit words: 512 · 262144 is again exactly the cap, and the 513th
    // individual passes it.
    EXPECT_TRUE(detail::check_combined_population<Member>(sizes({256, 256}), bits));
    EXPECT_EQ(detail::check_combined_population<Member>(sizes({256, 257}), bits).error().message(),
              "invalid setting `islands`: 513 individuals of 16777216 bits need 134479872 words, above the limit of "
              "134217728");
}

TEST(IslandsConstruction, StateAndSeed) {
    DeIslands seeded = model<de::De>({with_bounds(-1, 1, 1), with_bounds(-1, 1, 2)}, {Topology::Random, 3, 2, 42});
    EXPECT_EQ(seeded.seed(), 42u);
    // Equal to a newly seeded stream, so building the model has drawn nothing from it.
    EXPECT_EQ(seeded.rng(), StreamRng::seed_from_u64(42));
    EXPECT_EQ(seeded.islands().size(), 2u);
    EXPECT_EQ(seeded.topology(), Topology::Random);
    EXPECT_EQ(seeded.interval(), 3u);
    EXPECT_EQ(seeded.migrants(), 2u);
    EXPECT_FALSE(seeded.best());
    EXPECT_FALSE(seeded.started());
    EXPECT_FALSE(seeded.ask_pending());
    EXPECT_EQ(seeded.generation(), 0u);
    EXPECT_EQ(seeded.evaluations(), 0u);
    // The members' streams are left alone.
    EXPECT_EQ(seeded.islands()[1].rng(), with_bounds(-1, 1, 2).rng());

    // Without a seed one is drawn and kept; it repeats the stream.
    DeIslands drawn = model<de::De>({with_bounds(-1, 1, 1), with_bounds(-1, 1, 2)}, {});
    // The drawn seed cannot be known in advance, so the stream is checked against the seed the
    // model reports; that is what makes an unseeded run repeatable.
    EXPECT_EQ(drawn.rng(), StreamRng::seed_from_u64(drawn.seed()));
    EXPECT_EQ(drawn.topology(), Topology::Ring);
    EXPECT_EQ(drawn.interval(), 10u);
    EXPECT_EQ(drawn.migrants(), 2u);
}

}  // namespace
}  // namespace quorlane::algorithm::islands
