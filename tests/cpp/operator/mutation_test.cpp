/*
 * Exercises the bit-flip, uniform, Gaussian, polynomial and self-adaptive mutations on fixed
 * seeds, along with the builders that make them from settings. The usual pattern is to copy the
 * stream just before a mutation, run the mutation on one copy and repeat its expected draws on the
 * other. Comparing values then checks the arithmetic, and comparing streams checks the number and
 * order of draws. Other tests use statistical limits, extreme ranges, or the exact text of a
 * refusal. Helpers near the top build kinds and rates and turn an internal failure into its
 * message.
 */
#include "operator/mutation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "internal_failure.hpp"
#include "operator/draws.hpp"
#include "rng/sampling.hpp"

namespace quorlane::op::mutation_test {
namespace {

using test::count_draws;
using test::draws_between;
using Reals = std::vector<double>;
using Ints = std::vector<std::int64_t>;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

Real real_kind(std::vector<Bound> bounds) { return Real::create(bounds).value(); }

MutationAmount rate(double r) { return MutationAmount::rate(RateSampler::create(r)); }

// Returns a fixed word when f completes, so a call that should have failed shows up as a text
// mismatch. Exceptions of other types pass through and fail the test on their own.
std::string message_of(auto&& f) {
    try {
        f();
    } catch (const InternalFailure& e) {
        return e.what();
    }
    return "accepted";
}

// ----- bit flips

TEST(BitFlip, FlipsTheWalkedBits) {
    // 150 bits take three 64-bit words, the last holding 22 bits, so the walk also has to stop
    // inside a word.
    const Binary kind = Binary::create(150).value();
    // The plans differ in how they take random numbers: one bit per position at 0.5, skips between
    // positions at 0.02, a high rate, a fixed count, and a rate that chooses every bit.
    for (const MutationAmount& plan : {rate(0.5), rate(0.02), rate(0.8), MutationAmount::count(7), rate(1.0)}) {
        for (std::uint64_t seed = 0; seed < 10; ++seed) {
            StreamRng rng = StreamRng::seed_from_u64(seed);
            BinaryGenome g = kind.random_genome(rng);
            const BinaryGenome before = g;
            // Taken after random_genome has drawn, so the copy starts exactly where mutate will
            // start.
            StreamRng copy = rng;
            std::vector<bool> chosen(150, false);
            plan.for_each_chosen(150, copy, [&](std::uint64_t p) { chosen[p] = true; });
            BitFlip(plan).mutate(kind, g, rng);
            EXPECT_EQ(rng, copy);
            // The inequality acts as an exclusive or: a bit must differ exactly where the plan
            // chose it, so both missed and extra flips fail.
            for (std::uint64_t i = 0; i < 150; ++i) EXPECT_EQ(g.bit(i) != before.bit(i), chosen[i]);
            EXPECT_TRUE(kind.check_genome(g).has_value());
        }
    }
}

// Two separate mismatches are refused: a length other than the kind's, and a length that agrees
// while the storage does not. 100 bits need two words, and pop_back leaves one.
TEST(BitFlip, RefusesAGenomeOfAnotherLength) {
    const Binary kind = Binary::create(100).value();
    StreamRng rng = StreamRng::seed_from_u64(1);
    BinaryGenome shorter = Binary::zeros(64);
    EXPECT_EQ(message_of([&] { BitFlip(rate(1.0)).mutate(kind, shorter, rng); }),
              "a genome of 64 genes does not fit its kind of 100 genes");
    BinaryGenome torn = Binary::zeros(100);
    torn.words.pop_back();
    EXPECT_EQ(message_of([&] { BitFlip(rate(1.0)).mutate(kind, torn, rng); }),
              "a binary genome of 100 bits held in 1 words");
}

// ----- uniform mutation

TEST(UniformMutation, IntegerGenesChangeWithinTheirBounds) {
    // The genes cover a range of two values, a fixed one, five values, the whole 64-bit range,
    // whose width does not fit a signed integer, and a range across zero.
    const Integer kind =
        Integer::create(std::vector<IntegerBound>{{3, 4}, {5, 5}, {0, 4}, {INT64_MIN, INT64_MAX}, {-2, 1}}).value();
    const UniformMutation all(rate(1.0));
    StreamRng rng = StreamRng::seed_from_u64(3);
    std::vector<int> counts(5, 0);
    for (int t = 0; t < 20000; ++t) {
        // Started afresh in each trial, so the expected values below do not depend on earlier
        // trials.
        Ints g{3, 5, 2, 0, -2};
        all.mutate(kind, g, rng);
        EXPECT_EQ(g[0], 4);  // a two-value range always gives the other value
        EXPECT_EQ(g[1], 5);  // a fixed gene never moves
        EXPECT_NE(g[2], 2);
        EXPECT_NE(g[3], 0);
        EXPECT_TRUE(kind.check(g).has_value());
        // Gene 2 lies in 0 to 4 and serves directly as an index; slot 2 stays empty because the
        // gene must leave 2. Each other slot expects 20000 / 4 = 5000 hits with a standard
        // deviation of about 61, so the limit of five deviations is about 306.
        ++counts[static_cast<std::size_t>(g[2])];
    }
    // Uniform over the four other values.
    for (int v : {0, 1, 3, 4}) EXPECT_NEAR(counts[v], 5000, 5 * std::sqrt(20000 * 0.25 * 0.75));
    // The plan walks the free genes only: a count of 1 picks among genes 0, 2, 3, 4.
    for (std::uint64_t seed = 0; seed < 50; ++seed) {
        StreamRng r = StreamRng::seed_from_u64(seed), copy = r;
        Ints g{3, 5, 2, 0, -2};
        UniformMutation(MutationAmount::count(1)).mutate(kind, g, r);
        const std::size_t free_genes[] = {0, 2, 3, 4};
        // The sampled number is a position among the four free genes, not a gene index: position 1
        // means gene 2, because gene 1 is fixed.
        const std::size_t chosen = free_genes[rng::sample_distinct(copy, 1, 4)[0]];
        for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(g[i] != (Ints{3, 5, 2, 0, -2})[i], i == chosen);
    }
}

TEST(UniformMutation, RealResetDrawsAnotherValue) {
    const Bound unit{0, 1};
    StreamRng rng = StreamRng::seed_from_u64(4);
    for (int t = 0; t < 1000; ++t) {
        StreamRng copy = rng;
        const double y = UniformMutation::mutate_gene(unit, 0.25, rng);
        // Exact equality holds because the first candidate is kept unless it equals the old value
        // 0.25.
        EXPECT_EQ(y, copy.uniform_in(0, 1));
        EXPECT_EQ(rng, copy);  // one draw when it differs
        EXPECT_NE(y, 0.25);
    }
    // A NaN gene counts as different from any candidate.
    StreamRng copy = rng;
    // The test for a changed value is an inequality, which is true for NaN against any number, so
    // the first candidate is accepted.
    EXPECT_EQ(UniformMutation::mutate_gene(unit, nan, rng), copy.uniform_in(0, 1));
}

// ----- Gaussian mutation

TEST(GaussianMutation, FoldReflectsAtBothEnds) {
    struct Case {
        double y;
        double folded;
    };
    // The range [2, 4], width 2.
    const Case cases[] = {
        {4.6, 3.4},  // 0.3 widths above high: 0.3 below high
        {6.6, 2.6},   // 1.3 widths above: 0.3 above low
        {1.4, 2.6},   // 0.3 below low: 0.3 above low
        {-1.4, 2.6},  // 1.7 below low: 0.3 above low after two reflections
        {10.0, 2.0}, {6.0, 2.0}, {8.0, 4.0},
    };
    // Positions are measured in widths from low and repeat every two widths. 4.6 is at 1.3, which
    // reflects to 0.7 and gives 2 + 0.7 × 2 = 3.4; 10.0 is at 4, the same place as 0, and gives 2.
    // The tolerance covers decimals that have no exact double.
    for (const Case& c : cases) EXPECT_NEAR(fold_into({2, 4}, c.y).value(), c.folded, 1e-12) << c.y;
    EXPECT_FALSE(fold_into({2, 4}, nan).has_value());
    EXPECT_FALSE(fold_into({2, 4}, inf).has_value());
    // t overflows as (y - low) / w but not as y / w - low / w.
    const double folded = fold_into({-1e308, 0}, 1.5e308).value();
    // y - low would be 2.5e308, beyond the largest double. Dividing first gives 1.5 + 1 = 2.5
    // widths, which folds to 0.5, the middle of the range.
    EXPECT_GE(folded, -1e308);
    EXPECT_LE(folded, 0);
}

TEST(GaussianMutation, StepsScaleWithTheRangeWidth) {
    // sigma 0.01 of a width of 10: steps of standard deviation 0.1, far from the bounds.
    const Bound bound{-5, 5};
    // The start value 1.0 used below is 4 away from the nearer bound, or 40 standard deviations,
    // so folding does not distort the measured steps.
    const GaussianMutation m(rate(1.0), 0.01);
    StreamRng rng = StreamRng::seed_from_u64(5);
    double sum = 0, squares = 0;
    const int trials = 20000;
    for (int t = 0; t < trials; ++t) {
        const double step = m.mutate_gene(bound, 1.0, rng) - 1.0;
        sum += step;
        squares += step * step;
    }
    // The mean of 20000 steps has a standard deviation of 0.1 / sqrt(20000), about 0.0007, and
    // five of these are allowed.
    EXPECT_NEAR(sum / trials, 0.0, 5 * 0.1 / std::sqrt(trials));
    // The mean is close to zero, so the root of the mean square stands for the standard deviation.
    // Its own error is about 0.0005, a tenth of the tolerance.
    EXPECT_NEAR(std::sqrt(squares / trials), 0.1, 0.005);
}

TEST(GaussianMutation, FallsBackAfterSixtyFourTries) {
    // Steps of 1e-300 vanish next to 0.5: 64 normal draws, then one uniform reset.
    const GaussianMutation m(rate(1.0), 1e-300);
    StreamRng rng = StreamRng::seed_from_u64(6), copy = rng;
    const double y = m.mutate_gene({0, 1}, 0.5, rng);
    // Each normal draw counts as a try although the gene stays put, so the copy must take all 64
    // before the reset.
    for (int t = 0; t < 64; ++t) copy.standard_normal();
    // This call also advances the copy past the uniform reset, which the stream comparison after
    // it relies on.
    EXPECT_EQ(y, UniformMutation::mutate_gene({0, 1}, 0.5, copy));
    EXPECT_EQ(rng, copy);
    // A value on the bound is taken as it is.
    const GaussianMutation wide(rate(1.0), 1e6);
    // A typical step here is a million widths long, so nearly all candidates leave the range and
    // must be folded back.
    for (int t = 0; t < 200; ++t) {
        const double z = wide.mutate_gene({0, 1}, 0.5, rng);
        EXPECT_GE(z, 0.0);
        EXPECT_LE(z, 1.0);
        EXPECT_NE(z, 0.5);
    }
}

// ----- polynomial mutation

// The published bounded polynomial mutation for one draw u, with δ capped at 1.
double published_polynomial(Bound b, double x, double u, double eta) {
    // Draws below 0.5 move the gene down and the others up, and 0.5 itself leaves it in place.
    // With eta 0, the range [-3, 7], x = 2 and u = 0.25, d1 is 0.5 and y = 2 - 0.25 × 10 = -0.5,
    // halfway to the lower bound.
    const double width = b.high - b.low, e = eta + 1;
    double y;
    if (u < 0.5) {
        // Without the cap, rounding could make 1 - d1 slightly negative, and pow of a negative
        // base with a fractional exponent is NaN.
        const double d1 = std::min((x - b.low) / width, 1.0);
        y = x + width * (std::pow(2 * u + (1 - 2 * u) * std::pow(1 - d1, e), 1 / e) - 1);
    } else {
        const double d2 = std::min((b.high - x) / width, 1.0);
        y = x + width * (1 - std::pow(2 * (1 - u) + 2 * (u - 0.5) * std::pow(1 - d2, e), 1 / e));
    }
    return std::clamp(y, b.low, b.high);
}

TEST(PolynomialMutation, MatchesThePublishedFormula) {
    StreamRng rng = StreamRng::seed_from_u64(7);
    for (double eta : {0.0, 5.0, 20.0}) {
        const PolynomialMutation m(rate(1.0), eta);
        for (int t = 0; t < 500; ++t) {
            const Bound b{-3, 7};
            // x comes from the same stream, so it differs between trials; the copy must be taken
            // after this draw.
            const double x = rng.uniform_in(-3, 7);
            StreamRng copy = rng;
            const double y = m.mutate_gene(b, x, rng);
            // Redrawn while the result equals x.
            double expected = x;
            while (expected == x) expected = published_polynomial(b, x, copy.next_f64(), eta);
            // The tolerance is 1e-12 of the width 10. The values are compared as near, not equal,
            // since the same formula can be computed in forms that round differently.
            EXPECT_NEAR(y, expected, 1e-12 * 10);
            EXPECT_EQ(rng, copy);
        }
    }
    // At the upper bound only draws below 0.5 move the gene, downwards.
    const PolynomialMutation m(rate(1.0), 20.0);
    // With x at the upper bound d2 is 0, so each draw of 0.5 or more returns x itself and is
    // rejected.
    for (int t = 0; t < 200; ++t) {
        StreamRng copy = rng;
        const double y = m.mutate_gene({0, 1}, 1.0, rng);
        EXPECT_LT(y, 1.0);
        // Starts at 1 to count the accepted draw, which the loop condition takes without running
        // the body.
        std::uint64_t tries = 1;
        while (copy.next_f64() >= 0.5) ++tries;
        EXPECT_EQ(draws_between(copy, rng), 0u);
        EXPECT_LE(tries, 64u);
    }
}

// ----- self-adaptive mutation

TEST(SelfAdaptiveMutation, AdaptsTheStepFirst) {
    // The third gene is fixed, so the default learning rate must be computed from four genes and
    // not five.
    const AdaptiveReal kind = AdaptiveReal::create(real_kind({{0, 1}, {0, 1}, {2, 2}, {0, 1}, {0, 1}}), 0.1).value();
    const SelfAdaptiveMutation m(std::nullopt, 1e-12);
    for (std::uint64_t seed = 0; seed < 50; ++seed) {
        StreamRng rng = StreamRng::seed_from_u64(seed), copy = rng;
        AdaptiveRealGenome g{{0.5, 0.5, 2.0, 0.5, 0.5}, 0.2};
        m.mutate(kind, g, rng);
        // Four free genes: tau = 1/2.
        const double z0 = copy.standard_normal();
        // The copy's first normal deviate explains the new step, which shows that the step is
        // drawn before the genes move. A deviate of 1 would give 0.2 × exp(0.5), about 0.33.
        EXPECT_DOUBLE_EQ(g.step, std::clamp(0.2 * std::exp(0.5 * z0), 1e-12, 10.0));
        EXPECT_EQ(g.genes[2], 2.0);
        EXPECT_TRUE(kind.check_genome(g).has_value());
    }
}

TEST(SelfAdaptiveMutation, StepCapAndMinimum) {
    const AdaptiveReal kind = AdaptiveReal::create(real_kind({{0, 1}, {0, 1}, {0, 1}, {0, 1}}), 1.0).value();
    // A min_step of 20 acts as 10, so the step is always 10.
    MutateSettings s;
    s.kind = MutationKind::SelfAdaptive;
    // The minimum is itself limited to the cap of 10, which leaves 10 as the one possible step,
    // whatever the genome carried before.
    s.min_step = 20;
    const SelfAdaptiveMutation capped = SelfAdaptiveMutation::create(s).value();
    EXPECT_EQ(capped.min_step(), 10.0);
    StreamRng rng = StreamRng::seed_from_u64(9);
    for (int t = 0; t < 50; ++t) {
        AdaptiveRealGenome g{{0.1, 0.2, 0.3, 0.4}, 0.001};
        capped.mutate(kind, g, rng);
        EXPECT_EQ(g.step, 10.0);
    }
    // A step of 9 and a large first deviate give 10.
    const SelfAdaptiveMutation m(std::nullopt, 1e-12);
    int capped_seen = 0;
    for (std::uint64_t seed = 0; seed < 100; ++seed) {
        StreamRng r = StreamRng::seed_from_u64(seed), copy = r;
        AdaptiveRealGenome g{{0.1, 0.2, 0.3, 0.4}, 9.0};
        m.mutate(kind, g, r);
        // With four free genes the step becomes 9 × exp(z / 2), which passes 10 once z exceeds
        // about 0.21. The threshold 0.25 stays clear of that edge.
        if (copy.standard_normal() > 0.25) {
            EXPECT_EQ(g.step, 10.0);
            ++capped_seen;
        }
    }
    // About 40 of the 100 seeds should reach the branch; this keeps the check above from passing
    // without being run.
    EXPECT_GT(capped_seen, 10);
}

TEST(SelfAdaptiveMutation, AtLeastOneGeneChanges) {
    // A vanishing step leaves every normal move where it was; then exactly one gene,
    // chosen uniformly, gets the uniform reset.
    const AdaptiveReal kind = AdaptiveReal::create(real_kind({{0, 1}, {0, 1}, {0, 1}}), 1.0).value();
    // The small learning rate keeps the step near 1e-300, far below the spacing of doubles around
    // the start genes.
    const SelfAdaptiveMutation m(1e-3, 1e-300);
    std::vector<int> chosen(3, 0);
    StreamRng rng = StreamRng::seed_from_u64(10);
    for (int t = 0; t < 3000; ++t) {
        AdaptiveRealGenome g{{0.25, 0.5, 0.75}, 1e-300};
        m.mutate(kind, g, rng);
        int changed = 0;
        for (std::size_t i = 0; i < 3; ++i) {
            if (g.genes[i] != (Reals{0.25, 0.5, 0.75})[i]) {
                ++changed;
                ++chosen[i];
            }
        }
        EXPECT_EQ(changed, 1);
    }
    // Each gene expects 1000 of the 3000 trials, with a standard deviation of about 26.
    for (int c : chosen) EXPECT_NEAR(c, 1000, 5 * std::sqrt(3000 * (1.0 / 3) * (2.0 / 3)));

    // No free gene: nothing happens and nothing is drawn.
    const AdaptiveReal fixed = AdaptiveReal::create(real_kind({{1, 1}, {2, 2}}), 1.0).value();
    AdaptiveRealGenome g{{1, 2}, 0.3};
    EXPECT_EQ(count_draws(rng, [&](StreamRng& r) { m.mutate(fixed, g, r); }), 0u);
    // The comparison includes the step, so 0.3 must survive as well as the genes.
    EXPECT_EQ(g, (AdaptiveRealGenome{{1, 2}, 0.3}));
}

// ----- every real mutation

TEST(RealMutations, KeepGenomesValid) {
    // The widths stress the arithmetic: 1.6e308 is close to the largest double, 1e-300 is tiny,
    // one range is fixed, and doubles near 1e15 are 0.125 apart, which leaves 17 values in the
    // last range.
    const Real kind = real_kind({{-8e307, 8e307}, {0, 1e-300}, {3, 3}, {-1, 1}, {1e15, 1e15 + 2}});
    const RealMutation ops[] = {
        RealMutation(UniformMutation(rate(1.0))),        RealMutation(UniformMutation(MutationAmount::count(2))),
        RealMutation(GaussianMutation(rate(1.0), 0.1)),  RealMutation(GaussianMutation(rate(0.5), 50.0)),
        RealMutation(PolynomialMutation(rate(1.0), 0.0)), RealMutation(PolynomialMutation(rate(0.3), 20.0)),
    };
    StreamRng rng = StreamRng::seed_from_u64(11);
    for (const RealMutation& op : ops) {
        for (int t = 0; t < 300; ++t) {
            Reals g = kind.random_genome(rng);
            // Every fourth trial starts gene 0 on its upper bound, where upward moves have no
            // room.
            if (t % 4 == 0) g[0] = 8e307;
            const Reals before = g;
            op.mutate(kind, g, rng);
            // Stops at the first invalid genome. The error text is evaluated only when the check
            // fails, so error() is not called on a valid result.
            ASSERT_TRUE(kind.check(g).has_value()) << kind.check(g).error().message();
            EXPECT_EQ(g[2], 3.0);
        }
    }
    // Every range a single value: nothing changes, nothing is drawn.
    const Real fixed = real_kind({{1, 1}, {2, 2}});
    for (const RealMutation& op : ops) {
        Reals g{1, 2};
        EXPECT_EQ(count_draws(rng, [&](StreamRng& r) { op.mutate(fixed, g, r); }), 0u);
        EXPECT_EQ(g, (Reals{1, 2}));
    }
    Reals wrong{0.5};
    EXPECT_EQ(message_of([&] { ops[2].mutate(kind, wrong, rng); }),
              "a genome of 1 genes does not fit its kind of 5 genes");
    const Integer ints = Integer::create(IntegerBound{0, 9}, 3).value();
    Ints longer{1, 2, 3, 4};
    EXPECT_EQ(message_of([&] { UniformMutation(rate(1.0)).mutate(ints, longer, rng); }),
              "a genome of 4 genes does not fit its kind of 3 genes");
}

// ----- building from the settings

std::string refusal_text(const Refusal& r) {
    // A refusal is either a structured Error or a plain string, such as the advice to use another
    // operator; both are reduced to text for one table of cases.
    return std::holds_alternative<Error>(r) ? std::get<Error>(r).message() : std::get<std::string>(r);
}

TEST(MutationSettings, BuildersAndRefusals) {
    // Sigma and eta are filled with valid values whatever the kind, so a refusal below comes from
    // the field a case sets on purpose. Empty braces leave the rate or the count unset.
    auto settings = [](MutationKind kind, std::optional<double> rate, std::optional<std::uint64_t> count) {
        MutateSettings s;
        s.kind = kind;
        s.rate = rate;
        s.count = count;
        s.sigma = 0.1;
        s.eta = 20;
        return s;
    };
    EXPECT_EQ(BitFlip::create(settings(MutationKind::BitFlip, 0.01, {})).value(), BitFlip(rate(0.01)));
    EXPECT_EQ(UniformMutation::create(settings(MutationKind::Uniform, {}, 3)).value(),
              UniformMutation(MutationAmount::count(3)));
    EXPECT_EQ(RealMutation::create(settings(MutationKind::Gaussian, 1.0, {})).value(),
              RealMutation(GaussianMutation(rate(1.0), 0.1)));
    EXPECT_EQ(RealMutation::create(settings(MutationKind::Polynomial, {}, 1)).value(),
              RealMutation(PolynomialMutation(MutationAmount::count(1), 20)));

    const std::string either = "a mutation needs either `rate` (per gene) or `count` (genes)";
    MutateSettings bad_sigma = settings(MutationKind::Gaussian, 0.5, {});
    bad_sigma.sigma = 0;
    MutateSettings inf_sigma = settings(MutationKind::Gaussian, 0.5, {});
    inf_sigma.sigma = inf;
    MutateSettings bad_eta = settings(MutationKind::Polynomial, 0.5, {});
    bad_eta.eta = -0.5;
    struct Case {
        Refusal got;
        std::string message;
    };
    const Case cases[] = {
        {BitFlip::create(settings(MutationKind::BitFlip, 0.5, 2)).error(), either},
        {BitFlip::create(settings(MutationKind::BitFlip, {}, {})).error(), either},
        {BitFlip::create(settings(MutationKind::BitFlip, 0.0, {})).error(),
         "invalid setting `bit_flip_rate`: must be greater than 0 and at most 1, got 0"},
        {BitFlip::create(settings(MutationKind::BitFlip, {}, 0)).error(),
         "invalid setting `bit_flip_count`: must be at least 1"},
        {UniformMutation::create(settings(MutationKind::Uniform, 1.5, {})).error(),
         "invalid setting `uniform_mutation_rate`: must be greater than 0 and at most 1, got 1.5"},
        {UniformMutation::create(settings(MutationKind::Uniform, {}, 0)).error(),
         "invalid setting `uniform_mutation_count`: must be at least 1"},
        {UniformMutation::create(settings(MutationKind::Gaussian, 0.5, {})).error(),
         "GaussianMutation doesn't work with integer genomes; use UniformMutation"},
        {BitFlip::create(settings(MutationKind::Swap, {}, 2)).error(),
         "SwapMutation doesn't work with binary genomes; use BitFlip"},
        {RealMutation::create(settings(MutationKind::BitFlip, 0.5, {})).error(),
         "BitFlip doesn't work with real genomes; use PolynomialMutation, GaussianMutation or UniformMutation"},
        {RealMutation::create(settings(MutationKind::Gaussian, nan, {})).error(),
         "invalid setting `gaussian_mutation_rate`: must be greater than 0 and at most 1, got NaN"},
        {RealMutation::create(settings(MutationKind::Polynomial, {}, 0)).error(),
         "invalid setting `polynomial_mutation_count`: must be at least 1"},
        {RealMutation::create(bad_sigma).error(), "invalid setting `gaussian_sigma`: must be positive and finite, got 0"},
        {RealMutation::create(inf_sigma).error(),
         "invalid setting `gaussian_sigma`: must be positive and finite, got inf"},
        {RealMutation::create(bad_eta).error(),
         "invalid setting `polynomial_eta`: must be 0 or more and finite, got -0.5"},
        {SelfAdaptiveMutation::create(settings(MutationKind::Uniform, 0.5, {})).error(),
         "UniformMutation doesn't work with adaptive real genomes; use SelfAdaptiveMutation"},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal_text(c.got), c.message);

    MutateSettings sa;
    sa.kind = MutationKind::SelfAdaptive;
    const SelfAdaptiveMutation plain = SelfAdaptiveMutation::create(sa).value();
    EXPECT_EQ(plain.min_step(), 1e-12);
    EXPECT_FALSE(plain.learning_rate().has_value());
    // Both fields are now bad, so the message reveals which is checked first; repairing the
    // learning rate below then brings out the message of the second.
    sa.learning_rate = -1;
    sa.min_step = 0;  // the learning rate is checked first
    EXPECT_EQ(refusal_text(SelfAdaptiveMutation::create(sa).error()),
              "invalid setting `learning_rate`: must be positive and finite, got -1");
    sa.learning_rate = 0.3;
    EXPECT_EQ(refusal_text(SelfAdaptiveMutation::create(sa).error()),
              "invalid setting `min_step`: must be positive and finite, got 0");
    sa.min_step = 1e-5;
    EXPECT_EQ(SelfAdaptiveMutation::create(sa).value(), SelfAdaptiveMutation(0.3, 1e-5));
}

}  // namespace
}  // namespace quorlane::op
