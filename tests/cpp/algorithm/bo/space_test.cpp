// The integer search space: rounding to the grid, neighbours, the whole grid and the
// integer Latin hypercube.

#include "algorithm/bo/space.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <set>

namespace quorlane::algorithm::bo::space::space_test {
namespace {

using G = IntegerGenome;

// A gene is lo + u · (hi - lo), rounded. The fixed gene 1 takes no coordinate, so two coordinates
// make three genes.
TEST(BoSpace, RoundingIsHalfAwayFromZeroAndClamped) {
    const std::vector<IntegerBound> bounds{{-5, 5}, {7, 7}, {0, 4}};
    const model::UnitCube cube = model::UnitCube::create(bounds);
    // Gene 0: -5 + u · 10; gene 2: u · 4.
    EXPECT_EQ(to_integer_genome(bounds, cube, std::vector<double>{0.75, 0.625}), (G{3, 7, 3}));   // 2.5 → 3
    EXPECT_EQ(to_integer_genome(bounds, cube, std::vector<double>{0.25, 0.125}), (G{-3, 7, 1}));  // -2.5 → -3
    // Coordinates outside 0..1 end on the bounds: -5 + (-3 · 10) = -35 becomes -5, and 9 · 4 = 36
    // becomes 4.
    EXPECT_EQ(to_integer_genome(bounds, cube, std::vector<double>{-3.0, 9.0}), (G{-5, 7, 4}));
}

TEST(BoSpace, NeighboursInGeneOrder) {
    const std::vector<IntegerBound> bounds{{0, 2}, {1, 1}, {0, 3}};
    // The list starts with a stale genome to show that `neighbours` replaces the contents instead
    // of appending.
    std::vector<G> out{{9}};
    neighbours(G{0, 1, 0}, bounds, out);
    // A gene at its bound has one neighbour and a fixed gene none. Where both exist, the lower
    // comes first, as the next case shows.
    EXPECT_EQ(out, (std::vector<G>{{1, 1, 0}, {0, 1, 1}}));
    neighbours(G{1, 1, 3}, bounds, out);
    EXPECT_EQ(out, (std::vector<G>{{0, 1, 3}, {2, 1, 3}, {1, 1, 2}}));
}

TEST(BoSpace, TheLatticeInOdometerOrder) {
    const std::vector<IntegerBound> two{{0, 1}, {0, 1}};
    // The last gene turns fastest. The limit is inclusive: 4 genomes fit a limit of 4, but not 3.
    EXPECT_EQ(*lattice(two, 4), (std::vector<G>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
    EXPECT_FALSE(lattice(two, 3));
    const std::int64_t lo = std::numeric_limits<std::int64_t>::min(), hi = std::numeric_limits<std::int64_t>::max();
    // This range has 2^64 values, one more than 64 bits can count.
    EXPECT_FALSE(lattice_size(std::vector<IntegerBound>{{lo, hi}}));
    // Each factor fits, but the product is above 2^80.
    EXPECT_FALSE(lattice_size(std::vector<IntegerBound>{{0, 1 << 20}, {0, 1 << 20}, {0, 1 << 20}, {0, 1 << 20}}));
    // Both ends count: 7 · 10 = 70.
    EXPECT_EQ(*lattice_size(std::vector<IntegerBound>{{-3, 3}, {0, 9}}), 70u);
}

TEST(BoSpace, LatinHypercubeStrata) {
    const std::vector<IntegerBound> bounds{{0, 9}, {4, 4}, {-10, 9}};
    StreamRng rng = StreamRng::seed_from_u64(5);
    const auto made = latin_hypercube(bounds, 10, rng);
    ASSERT_TRUE(made);
    std::set<std::int64_t> first, third;
    for (const G& g : *made) {
        first.insert(g[0]);
        EXPECT_EQ(g[1], 4);
        // The shift by 10 makes the value non-negative before the division: -10 and -9 give 0, 8
        // and 9 give 9.
        third.insert((g[2] + 10) / 2);  // ten strata of two values each
    }
    EXPECT_EQ(first.size(), 10u);  // one genome per value
    EXPECT_EQ(third.size(), 10u);
    // A fixed gene draws nothing: the other genes come out the same without it.
    StreamRng again = StreamRng::seed_from_u64(5);
    const auto fewer = latin_hypercube(std::vector<IntegerBound>{{0, 9}, {-10, 9}}, 10, again);
    for (std::size_t t = 0; t < 10; ++t) EXPECT_EQ((*fewer)[t], (G{(*made)[t][0], (*made)[t][2]}));
    EXPECT_EQ(latin_hypercube(bounds, 0, rng).error().text(), "a Latin hypercube needs at least 1 genome");
}

}  // namespace
}  // namespace quorlane::algorithm::bo::space
