/*
 * Checks which of the positions 0 to m-1 a rate or count plan chooses and how much randomness it
 * spends doing so. Most tests copy the generator, work out the expected choice from the copy's raw
 * draws or from a second sampling call, run the real walk, and then compare both the result and
 * the generator states. Equal states show that the walk consumed the same draws, so seeded runs
 * stay reproducible. Where the number of draws varies or must be zero, they are counted instead,
 * and one test checks proportions over many candidates.
 */
#include "operator/rate.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "operator/draws.hpp"
#include "rng/sampling.hpp"

namespace quorlane::op::rate_test {
namespace {

using Form = RateSampler::Form;
using test::count_draws;
using test::draws_between;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Collects positions in the order the walk reports them, without sorting, so comparisons also
// check order. The generator is taken by reference because callers inspect its state afterwards.
std::vector<std::uint64_t> walk(const RateSampler& plan, std::uint64_t m, StreamRng& rng) {
    std::vector<std::uint64_t> out;
    plan.for_each_chosen(m, rng, [&](std::uint64_t p) { out.push_back(p); });
    return out;
}

std::vector<std::uint64_t> walk(const MutationAmount& plan, std::uint64_t m, StreamRng& rng) {
    std::vector<std::uint64_t> out;
    plan.for_each_chosen(m, rng, [&](std::uint64_t p) { out.push_back(p); });
    return out;
}

TEST(RateSampler, FormsAndPayloads) {
    struct Case {
        double rate;
        Form form;
        std::uint64_t threshold;  // checked for Threshold and Skip
        const char* why;
    };
    // Neighbouring doubles pin the borders between forms. Just above a half doubles are 2^-53
    // apart, so the cut is 2^63 + 2048; just below a half they are 2^-54 apart, so the two cuts
    // around 0.4 differ by 1024.
    const Case cases[] = {
        {0.0, Form::None, 0, "zero chooses nothing"},
        {-0.3, Form::None, 0, "negative rates choose nothing"},
        {nan, Form::None, 0, "NaN chooses nothing"},
        {1.0, Form::All, 0, "one chooses everything"},
        {7.0, Form::All, 0, "above one chooses everything"},
        {inf, Form::All, 0, "infinity chooses everything"},
        {0.5, Form::Half, 0, "exactly one half uses single bits"},
        {0.5000000000000001, Form::Threshold, 9223372036854777856u, "the next double above a half"},
        {0.4, Form::Threshold, 7378697629483821056u, "the cut is 0.4 exactly"},
        {0.75, Form::Threshold, 13835058055282163712u, "rate × 2^64 truncated"},
        {0.39999999999999997, Form::Skip, 7378697629483820032u, "the double below 0.4 skips"},
        {1e-9, Form::Skip, 18446744073u, "tiny rates skip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const RateSampler s = RateSampler::create(c.rate);
        EXPECT_EQ(s.form(), c.form);
        if (c.form == Form::Threshold || c.form == Form::Skip) {
            EXPECT_EQ(s.threshold(), c.threshold);
        }
    }
    // The series keeps the low digits that ln(1 - 1e-9) would lose.
    EXPECT_EQ(RateSampler::create(1e-9).log_q(), -1e-9 - 5e-19);
    // These two allow the few units of rounding that EXPECT_DOUBLE_EQ accepts, while the tiny rate
    // above must match its two series terms, -p - p²/2, exactly.
    EXPECT_DOUBLE_EQ(RateSampler::create(0.2).log_q(), std::log(0.8));
    EXPECT_DOUBLE_EQ(RateSampler::create(0.39999999999999997).log_q(), std::log1p(-0.39999999999999997));
}

TEST(RateSampler, SingleDecisions) {
    StreamRng rng = StreamRng::seed_from_u64(11);
    for (double rate : {0.0, 1.0}) {
        const RateSampler s = RateSampler::create(rate);
        bool result = false;
        EXPECT_EQ(count_draws(rng, [&](StreamRng& r) { result = s.sample(r); }), 0u);
        EXPECT_EQ(result, rate == 1.0);
    }
    for (double rate : {0.5, 0.7, 0.1}) {
        const RateSampler s = RateSampler::create(rate);
        for (int k = 0; k < 200; ++k) {
            StreamRng copy = rng;
            const std::uint64_t x = copy.next_u64();
            // A single decision at one half accepts when the top bit is clear, which equals x <
            // 2^63. The walk instead takes set bits from the lowest up, so the two can disagree on
            // the same draw. Rate 0.1 has the Skip form but still decides a single candidate by
            // its threshold.
            const bool expected = rate == 0.5 ? (x >> 63) == 0 : x < s.threshold();
            EXPECT_EQ(s.sample(rng), expected);
            EXPECT_EQ(rng, copy);  // exactly one draw
        }
    }
}

TEST(RateSampler, EmptyWalkDrawsNothing) {
    StreamRng rng = StreamRng::seed_from_u64(3);
    for (double rate : {0.0, 1.0, 0.5, 0.7, 0.1}) {
        // Rate 0.1 matters here: a Skip walk over one or more candidates costs at least one draw
        // even if it chooses nothing, so m = 0 has to return before drawing.
        EXPECT_EQ(count_draws(rng, [&](StreamRng& r) { EXPECT_TRUE(walk(RateSampler::create(rate), 0, r).empty()); }),
                  0u);
    }
    EXPECT_EQ(count_draws(rng, [&](StreamRng& r) { EXPECT_TRUE(walk(MutationAmount::count(4), 0, r).empty()); }), 0u);
}

TEST(RateSampler, AllAndNoneTakeNoDraw) {
    StreamRng rng = StreamRng::seed_from_u64(3);
    std::vector<std::uint64_t> all;
    EXPECT_EQ(count_draws(rng, [&](StreamRng& r) { all = walk(RateSampler::create(1.0), 5, r); }), 0u);
    EXPECT_EQ(all, (std::vector<std::uint64_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(count_draws(rng, [&](StreamRng& r) { EXPECT_TRUE(walk(RateSampler::create(0.0), 5, r).empty()); }),
              0u);
}

TEST(RateSampler, HalfReadsOneBitPerCandidate) {
    // 70 candidates: two draws; of the second only the low 6 bits count.
    for (std::uint64_t seed = 0; seed < 20; ++seed) {
        StreamRng rng = StreamRng::seed_from_u64(seed);
        StreamRng copy = rng;
        // The declarators run left to right, so first really is the earlier draw.
        const std::uint64_t first = copy.next_u64(), second = copy.next_u64();
        std::vector<std::uint64_t> expected;
        // Position 63 reads bit 63 of the first draw and position 64 reads bit 0 of the second.
        // The split also avoids shifting a 64-bit value by 64 or more, which is undefined.
        for (std::uint64_t p = 0; p < 70; ++p)
            if (((p < 64 ? first >> p : second >> (p - 64)) & 1) != 0) expected.push_back(p);
        EXPECT_EQ(walk(RateSampler::create(0.5), 70, rng), expected);
        EXPECT_EQ(rng, copy);
    }
}

TEST(RateSampler, ThresholdDrawsOncePerCandidate) {
    StreamRng rng = StreamRng::seed_from_u64(5);
    const RateSampler s = RateSampler::create(0.7);
    StreamRng copy = rng;
    std::vector<std::uint64_t> expected;
    for (std::uint64_t p = 0; p < 50; ++p)
        if (copy.next_u64() < s.threshold()) expected.push_back(p);
    EXPECT_EQ(walk(s, 50, rng), expected);
    EXPECT_EQ(rng, copy);
}

TEST(RateSampler, SkipDrawsOncePerChosenCandidatePlusOne) {
    const RateSampler s = RateSampler::create(0.2);
    for (std::uint64_t seed = 0; seed < 200; ++seed) {
        StreamRng rng = StreamRng::seed_from_u64(seed);
        std::vector<std::uint64_t> chosen;
        const std::uint64_t draws = count_draws(rng, [&](StreamRng& r) { chosen = walk(s, 12, r); });
        for (std::size_t k = 1; k < chosen.size(); ++k) ASSERT_LT(chosen[k - 1], chosen[k]);
        if (!chosen.empty()) {
            ASSERT_LT(chosen.back(), 12u);
        }
        // A walk normally ends with a draw whose gap passes the end, but after choosing position
        // 11 no candidate is left to draw for. Choosing {2, 7} costs three draws, {2, 11} two, and
        // nothing one.
        const bool ended_on_last = !chosen.empty() && chosen.back() == 11;
        EXPECT_EQ(draws, chosen.size() + (ended_on_last ? 0 : 1));
    }
}

// Over many candidates each form chooses in proportion to its rate, evenly along
// the positions. A walk that skipped one position too many, or read its gap from
// the wrong end of the draw, would miss these bounds by far more than 5 sigma.
TEST(RateSampler, ChoosesInProportion) {
    const std::uint64_t m = 200000;
    // Covers Skip up to the double below 0.4, Threshold from 0.4, and Half. The fixed seed makes
    // the outcome repeatable.
    for (double rate : {0.01, 0.05, 0.2, 0.39999999999999997, 0.4, 0.5, 0.7, 0.95}) {
        SCOPED_TRACE(rate);
        StreamRng rng = StreamRng::seed_from_u64(2024);
        std::uint64_t chosen = 0, first_half = 0;
        RateSampler::create(rate).for_each_chosen(m, rng, [&](std::uint64_t p) {
            ++chosen;
            if (p < m / 2) ++first_half;
        });
        const double mean = rate * m;
        // Binomial spread: at rate 0.5 the mean is 100000 and sigma about 224, so the count may be
        // off by about 1118. The first half has a spread smaller by √2, so the same bound is
        // looser there, about 7 of its own sigmas.
        const double sigma = std::sqrt(m * rate * (1 - rate));
        EXPECT_NEAR(static_cast<double>(chosen), mean, 5 * sigma);
        EXPECT_NEAR(static_cast<double>(first_half), mean / 2, 5 * sigma);
    }
}

TEST(MutationAmount, CountSamplesDistinctPositions) {
    // A count above m still samples all m positions, with the draws of sampling them.
    StreamRng rng = StreamRng::seed_from_u64(8);
    // The sampling call on this copy matters only for the draws it consumes; 3 distinct positions
    // out of 3 can only be 0, 1 and 2.
    StreamRng copy = rng;
    (void)rng::sample_distinct(copy, 3, 3);
    EXPECT_EQ(walk(MutationAmount::count(5), 3, rng), (std::vector<std::uint64_t>{0, 1, 2}));
    EXPECT_EQ(rng, copy);

    for (std::uint64_t seed = 0; seed < 20; ++seed) {
        StreamRng a = StreamRng::seed_from_u64(seed), b = a;
        const auto expected = rng::sample_distinct(b, 4, 30).to_vector();
        // The expected vector is not sorted, so the walk must report positions in the order the
        // sample lists them.
        EXPECT_EQ(walk(MutationAmount::count(4), 30, a), expected);
        EXPECT_EQ(a, b);
    }
}

TEST(MutationAmount, RateWalksItsSampler) {
    StreamRng a = StreamRng::seed_from_u64(1), b = a;
    const RateSampler s = RateSampler::create(0.3);
    // Each walk has its own generator, so the order in which the two arguments are evaluated does
    // not matter.
    EXPECT_EQ(walk(MutationAmount::rate(s), 100, a), walk(s, 100, b));
    EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace quorlane::op
