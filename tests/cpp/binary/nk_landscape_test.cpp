/*
 * Checks NkLandscape against sums recomputed from its own exported tables. exact_sum turns a
 * genome into an integer total without rounding, and on small landscapes the largest total over
 * all genomes is the yardstick for the exact-optimum methods. Rings too long for a 64-bit mask are
 * checked through evaluate instead, by flipping genes around the reported optimum. The tests share
 * no state: size, neighbourhood and seed fix a landscape, so each test builds its own and can
 * rebuild an equal one at will.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "internal_failure.hpp"
#include "problems/binary/bits.hpp"
#include "problems/binary/nk_landscape.hpp"

namespace quorlane::problems::binary::nk_landscape_test {
namespace {

// The exact sum of a genome recomputed from the two tables by the index rule: own gene
// as the top bit, then the neighbours in row order.
u128 exact_sum(const NkLandscape& nk, std::uint64_t mask) {
    // The genome is a single 64-bit mask with gene i in bit i, so n may be at most 64 here.
    const std::uint64_t n = nk.n(), k = nk.k();
    const std::vector<std::int64_t> neighbors = nk.neighbor_table();
    const std::vector<double> table = nk.contribution_table();
    u128 sum = 0;
    for (std::uint64_t s = 0; s < n; ++s) {
        // With k = 2, own gene 1 and neighbours 0 and 1, the index goes 1, 2, 5, which picks entry
        // 5 of the 2^(k+1) = 8 entries of site s.
        std::uint64_t index = (mask >> s) & 1;
        for (std::uint64_t j = 0; j < k; ++j) index = 2 * index + ((mask >> neighbors[s * k + j]) & 1);
        // A table value is an integer below 2^53 times 2^-53, so scaling by 2^53 gives that
        // integer back exactly. Integer addition then keeps the total free of rounding, and totals
        // can be compared without a tolerance.
        sum += static_cast<std::uint64_t>(table[(s << (k + 1)) + index] * 0x1p53);
    }
    return sum;
}

// Reads the first word only, so the result stands for the whole genome just up to 64 genes. A
// genome without words counts as 0.
std::uint64_t mask_of(const BinaryGenome& genome) { return genome.words.empty() ? 0 : genome.words[0]; }

// For settings that are known to be valid; the refusals are tested on NkLandscape::create
// directly.
NkLandscape landscape(std::uint64_t n, std::uint64_t k, Neighborhood kind, std::uint64_t seed) {
    auto made = NkLandscape::create(n, k, kind, seed);
    EXPECT_TRUE(made) << made.error().message();
    return std::move(*made);
}

// The limit is on n 2^(k+1): 2^20 sites with k = 3 give exactly 2^24 values and pass, k = 4 gives
// 2^25 and is refused. With k = 63 or 70 the shift by k + 1 would reach the width of a 64-bit
// integer, so these rows need a refusal that does not depend on computing the table size by such a
// shift.
TEST(NkLandscape, ConstructionChecks) {
    struct Case {
        std::uint64_t n, k;
        const char* message;
    } cases[] = {
        {1, 0, nullptr},
        {1u << 20, 3, nullptr},  // exactly 2^24 contributions
        {0, 0, "invalid setting `n`: must be between 1 and 2^24, got 0"},
        {16777217, 0, "invalid setting `n`: must be between 1 and 2^24, got 16777217"},
        {5, 5, "invalid setting `k`: must be below n = 5, got 5"},
        {1, 1, "invalid setting `k`: must be below n = 1, got 1"},
        {1u << 20, 4, "invalid setting `k`: the tables of N = 1048576 sites with K = 4 would have N 2^(K+1) values, "
                      "more than 2^24"},
        {100, 63, "invalid setting `k`: the tables of N = 100 sites with K = 63 would have N 2^(K+1) values, "
                  "more than 2^24"},
        {16777216, 70, "invalid setting `k`: the tables of N = 16777216 sites with K = 70 would have N 2^(K+1) "
                       "values, more than 2^24"},
    };
    for (const Case& c : cases) {
        // The limits do not depend on how neighbours are chosen, so both kinds must give the same
        // result and the same message.
        for (Neighborhood kind : {Neighborhood::adjacent, Neighborhood::random}) {
            auto made = NkLandscape::create(c.n, c.k, kind, 1);
            if (!c.message) {
                ASSERT_TRUE(made) << made.error().message();
                EXPECT_EQ(made->contributions().size(), c.n << (c.k + 1));
                EXPECT_EQ(made->bits(), c.n);
            } else {
                ASSERT_FALSE(made);
                EXPECT_EQ(made.error().message(), c.message);
            }
        }
    }
}

// A row lists the sites before its own, then those after it, wrapping round the ring. An odd k
// takes the extra neighbour from the far side: site 0 of 10 with k = 3 has 9, then 1 and 2. Rows
// are therefore not sorted when they wrap, as {3, 0} for site 4 of 5 shows, and the order matters
// because it fixes the bits of the table index.
TEST(NkLandscape, AdjacentNeighbours) {
    struct Case {
        std::uint64_t n, k, site;
        std::vector<std::uint64_t> expected;
    } cases[] = {
        {10, 2, 0, {9, 1}}, {10, 2, 9, {8, 0}}, {10, 3, 0, {9, 1, 2}}, {5, 3, 0, {4, 1, 2}},
        {6, 3, 0, {5, 1, 2}}, {5, 2, 4, {3, 0}}, {5, 4, 2, {0, 1, 3, 4}}, {7, 0, 3, {}},
    };
    for (const Case& c : cases) {
        const NkLandscape nk = landscape(c.n, c.k, Neighborhood::adjacent, 0);
        const auto row = nk.neighbors_of(c.site);
        EXPECT_EQ(std::vector<std::uint64_t>(row.begin(), row.end()), c.expected) << c.n << " " << c.k;
    }
    // The flat table holds k entries per site, so row s starts at s * k; the last pair, 3 and 0,
    // belongs to site 4.
    const NkLandscape nk = landscape(5, 2, Neighborhood::adjacent, 0);
    EXPECT_EQ(nk.neighbor_table(), (std::vector<std::int64_t>{4, 1, 0, 2, 1, 3, 2, 4, 3, 0}));
}

TEST(NkLandscape, RandomNeighboursAndContributions) {
    const NkLandscape nk = landscape(40, 6, Neighborhood::random, 77);
    for (std::uint64_t s = 0; s < 40; ++s) {
        const auto row = nk.neighbors_of(s);
        EXPECT_TRUE(std::is_sorted(row.begin(), row.end()));
        // A set of six from a row of k = 6 means that no neighbour is repeated.
        EXPECT_EQ(std::set<std::uint64_t>(row.begin(), row.end()).size(), 6u);
        for (std::uint64_t j : row) {
            EXPECT_NE(j, s);
            EXPECT_LT(j, 40u);
        }
    }
    for (std::uint64_t c : nk.contributions()) {
        // Odd means never 0, and below 2^53 means exact as a double, which exact_sum relies on.
        EXPECT_EQ(c & 1, 1u);
        EXPECT_LT(c, std::uint64_t{1} << 53);
    }
    // The same description gives the same tables; another seed or neighbourhood not.
    const NkLandscape again = landscape(40, 6, Neighborhood::random, 77);
    EXPECT_EQ(again.neighbors(), nk.neighbors());
    EXPECT_EQ(again.contributions(), nk.contributions());
    EXPECT_NE(landscape(40, 6, Neighborhood::random, 78).contributions(), nk.contributions());
    // The random neighbour draws come first, so the tables differ from the adjacent ones.
    EXPECT_NE(landscape(40, 6, Neighborhood::adjacent, 77).contributions(), nk.contributions());
    // Adjacent landscapes draw nothing for their neighbours: the first contribution is
    // the first draw of child stream 3.
    StreamRng rng = StreamRng::seed_from_u64(77).child_stream(3);
    // The shift by 11 keeps the top 53 of the 64 drawn bits, and setting the lowest bit makes the
    // value odd. A change in the stream number or in the order of draws would change the tables
    // that a seed stands for.
    EXPECT_EQ(landscape(40, 6, Neighborhood::adjacent, 77).contributions()[0], (rng.next_u64() >> 11) | 1);
}

TEST(NkLandscape, ValueEqualsTheTablesRecomputed) {
    for (Neighborhood kind : {Neighborhood::adjacent, Neighborhood::random}) {
        const NkLandscape nk = landscape(20, 3, kind, 5);
        StreamRng rng = StreamRng::seed_from_u64(9);
        for (int trial = 0; trial < 50; ++trial) {
            // Keeps 20 random bits, one for each gene.
            const std::uint64_t mask = rng.next_u64() & ((1u << 20) - 1);
            // Scaling by 2^-53 is exact, so rounding happens only in the conversion to double and
            // in the division by n. The comparison below has no tolerance, so evaluate must arrive
            // at the very same double.
            const double expected = static_cast<double>(exact_sum(nk, mask)) * 0x1p-53 / 20.0;
            EXPECT_EQ(nk.evaluate(from_mask(20, mask)).value, expected);
        }
    }
    // Contribution readers and their guards.
    const NkLandscape nk = landscape(6, 2, Neighborhood::adjacent, 1);
    // With k = 2 a site has 8 entries, so entry 5 of site 3 sits at 29 in the flat table.
    EXPECT_EQ(nk.contribution_table()[3 * 8 + 5], static_cast<double>(nk.contribution(3, 5)) * 0x1p-53);
    // Each call goes just past its range: sites run from 0 to 5, indices from 0 to 7, and the
    // genome is one gene short.
    EXPECT_THROW(nk.neighbors_of(6), InternalFailure);
    EXPECT_THROW(nk.contribution(0, 8), InternalFailure);
    EXPECT_THROW(nk.evaluate(Binary::zeros(5)), InternalFailure);
}

// Totals are compared rather than genomes, so a method may return any one of several equally good
// genomes. The small sizes include rings where the neighbours are all the other sites, such as n =
// 6 with k = 5.
TEST(NkLandscape, ExactOptimaEqualBruteForce) {
    struct Case {
        std::uint64_t n, k;
        Neighborhood kind;
    };
    std::vector<Case> cases;
    for (std::uint64_t n = 1; n <= 12; ++n) {
        for (std::uint64_t k = 0; k < n && k <= 5; ++k) {
            cases.push_back({n, k, Neighborhood::adjacent});
            cases.push_back({n, k, Neighborhood::random});
        }
    }
    for (const Case& c : cases) {
        for (std::uint64_t seed : {1u, 2u, 3u}) {
            const NkLandscape nk = landscape(c.n, c.k, c.kind, seed);
            u128 best = 0;
            // Runs over all 2^n masks, at most 4096, and stops at the first one with a bit beyond
            // gene n - 1. Starting from 0 is sound because contributions are odd and so every
            // total is above 0.
            for (std::uint64_t mask = 0; mask >> c.n == 0; ++mask) best = std::max(best, exact_sum(nk, mask));
            const auto where = [&] { return ::testing::Message() << "n " << c.n << " k " << c.k << " seed " << seed; };
            EXPECT_EQ(exact_sum(nk, mask_of(nk.exhaustive_optimum())), best) << where();
            // The ring method is asked for adjacent neighbourhoods only; exhaustive search must
            // work for both kinds.
            if (c.kind == Neighborhood::adjacent) {
                EXPECT_EQ(exact_sum(nk, mask_of(nk.ring_optimum())), best) << where();
            }
            const auto optimum = nk.optimum();
            ASSERT_TRUE(optimum) << where();
            ASSERT_EQ(optimum->solutions.size(), 1u);
            EXPECT_TRUE(optimum->proven);
            EXPECT_EQ(exact_sum(nk, mask_of(optimum->solutions[0])), best) << where();
            EXPECT_EQ(optimum->value, nk.evaluate(optimum->solutions[0]).value);
        }
    }
}

TEST(NkLandscape, RingMethodOnLongRings) {
    // Beyond any enumeration: check the ring optimum against local moves, and that it
    // matches a brute force over a window when the rest is fixed to its genes.
    const NkLandscape nk = landscape(200, 2, Neighborhood::adjacent, 12);
    const auto optimum = nk.optimum();
    ASSERT_TRUE(optimum);
    const BinaryGenome best = optimum->solutions[0];
    EXPECT_EQ(optimum->value, nk.evaluate(best).value);
    for (std::uint64_t i = 0; i + 1 < 200; ++i) {
        // Bit 0 of flips stands for gene i and bit 1 for gene i + 1, so 1, 2 and 3 flip the first,
        // the second and both. Gene 199 gets its turn as the second of the pair at i = 198.
        for (int flips = 1; flips < 4; ++flips) {
            BinaryGenome other = best;
            if (flips & 1) other.flip(i);
            if (flips & 2) other.flip(i + 1);
            EXPECT_LE(nk.evaluate(other).value, optimum->value) << i;
        }
    }
    // A random landscape of 64 sites or more has no exact optimum; an adjacent one does.
    EXPECT_FALSE(landscape(64, 1, Neighborhood::random, 1).optimum());
    EXPECT_TRUE(landscape(64, 1, Neighborhood::adjacent, 1).optimum());
    // Already at 40 random sites there is no exact optimum, while the brute-force test above gets
    // one for up to 12.
    EXPECT_TRUE(landscape(40, 2, Neighborhood::random, 1).optimum() == std::nullopt);
    // With k = 14 the ring's work n 2^(2k+1) is above 2^30 for every n > k.
    EXPECT_FALSE(landscape(100, 14, Neighborhood::adjacent, 1).optimum());
}

TEST(NkLandscape, SingleSiteAndNoNeighbours) {
    const NkLandscape one = landscape(1, 0, Neighborhood::adjacent, 3);
    ASSERT_EQ(one.contributions().size(), 2u);
    const auto optimum = one.optimum();
    ASSERT_TRUE(optimum);
    // With one site and no neighbours the table index is the gene itself, so the better of the two
    // entries names the best gene.
    const std::uint64_t better = one.contributions()[1] > one.contributions()[0] ? 1 : 0;
    EXPECT_EQ(mask_of(optimum->solutions[0]), better);
    EXPECT_EQ(optimum->value, static_cast<double>(one.contributions()[better]) * 0x1p-53);
    // Without neighbours every gene is chosen on its own.
    const NkLandscape independent = landscape(100, 0, Neighborhood::adjacent, 8);
    const auto best = independent.optimum();
    ASSERT_TRUE(best);
    for (std::uint64_t i = 0; i < 100; ++i) {
        // The strict comparison expects gene 0 if both entries were equal.
        const bool one_better = independent.contribution(i, 1) > independent.contribution(i, 0);
        EXPECT_EQ(best->solutions[0].bit(i), one_better) << i;
    }
}

}  // namespace
}  // namespace quorlane::problems::binary
