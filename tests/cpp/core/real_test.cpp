/*
 * Tests the real-valued genome: creating it from one range per gene, drawing random genomes and
 * Latin hypercube designs from it, and checking given genomes against it. Creation is the gate,
 * returning either a usable object or an error whose text is compared in full. Tests of the draws
 * count the generator's words and replay them on a twin, which has to be copied before the first
 * draw. That pins both the values and how much randomness each call consumes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ranges>

#include "genome/real.hpp"

namespace quorlane::real_test {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(Real, ConstructionMessages) {
    struct Case {
        Bounds bounds;
        const char* message;  // nullptr: accepted
    };
    // A range is "empty" unless low <= high holds, which covers NaN at either end, and "not
    // finite" when its width is not. The width of -1e308..=1e308 is 2e308, beyond the largest
    // double of about 1.8e308. Equal ends are accepted and fix the gene.
    const Case cases[] = {
        {{{0, 1}, {2, 2}, {-1, 1}}, nullptr},
        {{}, "invalid setting `bounds`: a real-valued genome needs at least 1 gene"},
        {{{1, 0}}, "invalid setting `bounds`: the range of gene 0 is empty: 1.0..=0.0"},
        {{{0, 1}, {0, 1}, {0, 1}, {1, 0}}, "invalid setting `bounds`: the range of gene 3 is empty: 1.0..=0.0"},
        {{{0, inf}}, "invalid setting `bounds`: the range of gene 0 is not finite: 0.0..=inf"},
        {{{-inf, inf}}, "invalid setting `bounds`: the range of gene 0 is not finite: -inf..=inf"},
        // Finite ends whose width overflows.
        {{{-1e308, 1e308}}, "invalid setting `bounds`: the range of gene 0 is not finite: -1e308..=1e308"},
        {{{nan, 1}}, "invalid setting `bounds`: the range of gene 0 is empty: NaN..=1.0"},
        {{{0, nan}}, "invalid setting `bounds`: the range of gene 0 is empty: 0.0..=NaN"},
        // Only the lower of two failing genes is reported.
        {{{0, 1}, {0, inf}, {1, 0}}, "invalid setting `bounds`: the range of gene 1 is not finite: 0.0..=inf"},
        {{{-0.0, 0.0}, {1e-7, 2e-7}}, nullptr},
    };
    for (const Case& c : cases) {
        auto real = Real::create(c.bounds);
        if (c.message) {
            ASSERT_FALSE(real) << c.message;
            EXPECT_EQ(real.error().message(), c.message);
        } else {
            // Prints the error when creation fails unexpectedly, before the bounds are read from
            // the result.
            ASSERT_TRUE(real) << real.error().message();
            EXPECT_EQ(real->bounds(), c.bounds);
        }
    }
    // This form repeats one range for five genes. All of them are bad, and gene 0 is the one
    // reported.
    auto copies = Real::create(Bound{1, 0}, 5);
    ASSERT_FALSE(copies);
    EXPECT_EQ(copies.error().message(), "invalid setting `bounds`: the range of gene 0 is empty: 1.0..=0.0");
    EXPECT_EQ(Real::create(Bound{0, 1}, 0).error().message(),
              "invalid setting `bounds`: a real-valued genome needs at least 1 gene");
}

TEST(Real, GeneCountCap) {
    // Fixed genes keep the free-gene list empty, so the largest genome stays cheap.
    auto largest = Real::create(Bound{1, 1}, 16777216);
    ASSERT_TRUE(largest);
    EXPECT_EQ(largest->len(), 16777216u);
    EXPECT_EQ(Real::create(Bound{1, 1}, 16777217).error().message(),
              "invalid setting `bounds`: at most 16777216 (2^24) genes, got 16777217");
    // A sequence of unknown length is read up to the cap.
    auto endless = std::views::iota(std::uint64_t{0}) |
                   std::views::transform([](std::uint64_t) { return Bound{2, 2}; }) |
                   std::views::take_while([](const Bound&) { return true; });
    // `take_while` hides the size of the sequence even though its condition always holds. The
    // reader has to stop by itself beyond the cap, and can only say "more" where a known count is
    // quoted.
    EXPECT_EQ(Real::create_from(endless).error().message(),
              "invalid setting `bounds`: at most 16777216 (2^24) genes, got more");
    auto sized = std::views::iota(0, 3) | std::views::transform([](int i) { return Bound{0.0, double(i)}; });
    auto from_rule = Real::create_from(sized);
    ASSERT_TRUE(from_rule);
    // The rule gives gene 0 the range 0..=0, so only genes 1 and 2 are free.
    EXPECT_EQ(from_rule->free_genes(), (std::vector<std::size_t>{1, 2}));
}

TEST(Real, FreeGenesAndRandomGenomes) {
    auto real = Real::create(Bounds{{0, 1}, {2, 2}, {-1, 1}}).value();
    EXPECT_EQ(real.free_genes(), (std::vector<std::size_t>{0, 2}));
    // The twin copies the freshly seeded state, so it yields the same draws as `rng`.
    StreamRng rng = StreamRng::seed_from_u64(42), twin = rng;
    const auto genome = real.random_genome(rng);
    ASSERT_EQ(genome.size(), 3u);
    EXPECT_EQ(genome[1], 2.0);
    // Positions count 32-bit words: three draws of two words each.
    EXPECT_EQ(rng.word_position(), 6u) << "one 64-bit draw per gene, the fixed one included";
    EXPECT_EQ(genome[0], twin.uniform_in(0, 1));
    // Skips the draw spent on the fixed gene 1; without this the twin would be one draw behind for
    // gene 2.
    twin.next_u64();
    EXPECT_EQ(genome[2], twin.uniform_in(-1, 1));
    EXPECT_TRUE(real.check(genome));

    std::vector<Real::Genome> genomes;
    // The two numbers are a half-open range. 4 to 4 and 5 to 2 are empty, so they add no genome
    // and use no draw.
    real.extend_random(genomes, 4, 4, rng);
    real.extend_random(genomes, 5, 2, rng);
    EXPECT_TRUE(genomes.empty());
    EXPECT_EQ(rng.word_position(), 6u);
    real.extend_random(genomes, 2, 5, rng);
    EXPECT_EQ(genomes.size(), 3u);
    // The 6 words from before plus three genomes of three genes at two words each, 6 + 18 = 24.
    EXPECT_EQ(rng.word_position(), 24u);
}

TEST(Real, RandomGenomesStayWithinTightAndWideBounds) {
    // Extremes for rounding: two neighbouring doubles, a width of 1.6e308 just below overflow, and
    // a range of tiny numbers.
    auto real = Real::create(Bounds{{1, std::nextafter(1.0, 2.0)}, {-8e307, 8e307}, {1e-300, 2e-300}}).value();
    StreamRng rng = StreamRng::seed_from_u64(1);
    for (int i = 0; i < 500; ++i) ASSERT_TRUE(real.check(real.random_genome(rng)));
}

TEST(Real, CheckMessages) {
    auto real = Real::create(Bounds{{0, 1}, {0, 1}, {0, 1}}).value();
    struct Case {
        std::vector<double> genome;
        const char* message;
    };
    // As at creation, the lowest failing gene is reported: in the fifth case genes 1 and 2 are
    // both outside, and gene 1 is named.
    const Case cases[] = {
        {{0, 1, 0.5}, nullptr},  // both ends are inside
        {{0, 5}, "invalid genome: expected 3 genes, got 2"},  // length first, even with a gene outside
        {{0, 1, 1.5}, "invalid genome: gene 2 is 1.5, outside 0.0..=1.0"},
        {{nan, 0, 0}, "invalid genome: gene 0 is NaN, outside 0.0..=1.0"},
        {{0, -1e-7, 2}, "invalid genome: gene 1 is -0.0000001, outside 0.0..=1.0"},
        {{0, 0, -inf}, "invalid genome: gene 2 is -inf, outside 0.0..=1.0"},
    };
    for (const Case& c : cases) {
        auto ok = real.check(c.genome);
        if (!c.message) {
            EXPECT_TRUE(ok);
            continue;
        }
        ASSERT_FALSE(ok) << c.message;
        EXPECT_EQ(ok.error().message(), c.message);
    }
}

TEST(Real, LatinHypercube) {
    auto real = Real::create(Bounds{{-5, 5}, {3, 3}, {0, 1e-3}}).value();
    StreamRng rng = StreamRng::seed_from_u64(8);
    const std::uint64_t n = 17;
    auto design = real.latin_hypercube(n, rng);
    ASSERT_TRUE(design);
    ASSERT_EQ(design->size(), n);
    // Draws: per free gene n - 1 bounded draws (none rejected here) and n unit draws.
    EXPECT_EQ(rng.word_position(), 2u * 2 * (2 * n - 1));
    // Only the free genes: gene 1 has width 0, and the stratum computation divides by the width.
    for (std::size_t gene : {0u, 2u}) {
        const Bound b = real.bounds()[gene];
        std::vector<int> per_stratum(n);
        for (const auto& point : *design) {
            const double x = point[gene];
            ASSERT_TRUE(x >= b.low && x <= b.high);
            // Maps a value to its one of n equal slices: 0 in -5..=5 is half-way, 0.5 * 17 = 8.5,
            // so slice 8.
            auto s = static_cast<std::size_t>((x - b.low) / (b.high - b.low) * double(n));
            // A value equal to the upper end would give index 17, one past the last slice, so it
            // is counted in the last.
            ++per_stratum[std::min<std::size_t>(s, n - 1)];
        }
        for (int count : per_stratum) EXPECT_EQ(count, 1) << "gene " << gene;
    }
    for (const auto& point : *design) {
        EXPECT_EQ(point[1], 3.0);
        EXPECT_TRUE(real.check(point));
    }

    StreamRng one = StreamRng::seed_from_u64(8), twin = one;
    auto single = real.latin_hypercube(1, one).value();
    ASSERT_EQ(single.size(), 1u);
    // With one genome there are no shuffle draws, so the first unit draw belongs to gene 0: it is
    // scaled by the width 10 and moved by the lower end -5.
    EXPECT_EQ(single[0][0], (twin.next_f64() + 0) / 1 * 10 + -5);

    EXPECT_EQ(real.latin_hypercube(0, rng).error().message(),
              "invalid setting `n`: a Latin hypercube needs at least 1 genome");
    EXPECT_EQ(real.latin_hypercube(16777217, rng).error().message(),
              "invalid setting `n`: must be at most 16777216 (2^24), got 16777217");
}

}  // namespace
}  // namespace quorlane
