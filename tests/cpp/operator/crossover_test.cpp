/*
 * Checks the crossover operators mostly by replay. A test copies the generator before a crossing,
 * crosses with one copy, and uses the other to work out which genes move or what values the
 * children get. It then compares the children and often the final generator state, so the order
 * and number of draws are part of what is fixed here, not just the results. The later tests cover
 * bounds, the RealCrossover and ListCrossover wrappers, the refusal of genomes that do not fit,
 * and building from settings.
 */
#include "operator/crossover.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "internal_failure.hpp"
#include "operator/draws.hpp"
#include "operator/rate.hpp"
#include "rng/sampling.hpp"

namespace quorlane::op::crossover_test {
namespace {

using test::count_draws;
using test::draws_between;
using Reals = std::vector<double>;
using Ints = std::vector<std::int64_t>;

// The result is unwrapped without a check, so callers must pass bounds that Real accepts.
Real real_kind(std::vector<Bound> bounds) { return Real::create(bounds).value(); }

// A gene's value tells both its position and its parent, provided the two starts are at least n
// apart: with starts 0 and 100, the value 103 is gene 3 of the second parent.
Ints iota_genes(std::size_t n, std::int64_t start) {
    Ints g(n);
    for (std::size_t i = 0; i < n; ++i) g[i] = start + static_cast<std::int64_t>(i);
    return g;
}

BinaryGenome bits_of(const std::vector<int>& bits) {
    BinaryGenome g = Binary::zeros(bits.size());
    for (std::size_t i = 0; i < bits.size(); ++i) g.set(i, bits[i] != 0);
    return g;
}

// Reads just the first len bits, so anything stored beyond them in the last word goes unseen; the
// binary tests call check_words as well.
std::vector<int> bits(const BinaryGenome& g) {
    std::vector<int> out;
    for (std::uint64_t i = 0; i < g.len; ++i) out.push_back(g.bit(i) ? 1 : 0);
    return out;
}

// Advances the caller's generator, so the tests that use it copy the generator after the parents
// are made.
BinaryGenome random_bits(std::uint64_t n, StreamRng& rng) { return Binary::create(n).value().random_genome(rng); }

// ----- point crossover

// Which genes a point crossover exchanges, from the cut sample drawn on a copy.
std::vector<bool> exchanged_by_points(std::uint64_t points, std::uint64_t n, StreamRng copy) {
    // The generator comes in by value, so the caller's copy stays at its starting state and can
    // still serve to count draws.
    std::vector<bool> out(n, false);
    // Fewer than two genes leave no place to cut, and returning here also keeps n - 1 from
    // wrapping round when n is 0.
    if (n <= 1) return out;
    // There are n - 1 gaps between n genes, so 40 points on 10 genes become 9 cuts.
    const std::uint64_t k = std::min(points, n - 1);
    const auto s = rng::sample_distinct(copy, k, n - 1).to_vector();
    std::vector<std::uint64_t> cuts;
    // Samples run from 0 to n - 2 and cuts from 1 to n - 1, so gene 0 always stays with its
    // parent.
    for (std::uint64_t x : s) cuts.push_back(x + 1);
    cuts.push_back(n);
    bool inside = false;
    std::uint64_t at = 0;
    // Needs the cuts in ascending order, because at never moves back. With n = 6 and the sample
    // (0, 3) the cuts are 1, 4 and the closing 6: gene 0 stays, genes 1 to 3 move, genes 4 and 5
    // stay.
    for (std::uint64_t c : cuts) {
        for (; at < c; ++at) out[at] = inside;
        inside = !inside;
    }
    return out;
}

TEST(PointCrossover, ExchangesAlternateSegments) {
    struct Case {
        std::uint64_t points, n;
    };
    // Includes point counts at or above the number of gaps: 9 and 40 on length 10 both cut
    // everywhere, so the odd genes move.
    for (const Case c : {Case{1, 10}, Case{2, 10}, Case{3, 10}, Case{9, 10}, Case{40, 10}, Case{12, 70}, Case{5, 3},
                         Case{1, 2}}) {
        for (std::uint64_t seed = 0; seed < 30; ++seed) {
            StreamRng rng = StreamRng::seed_from_u64(seed), copy = rng;
            const std::vector<bool> swapped = exchanged_by_points(c.points, c.n, copy);
            Ints a = iota_genes(c.n, 0), b = iota_genes(c.n, 100);
            PointCrossover{c.points}.cross(std::span(a), std::span(b), rng);
            for (std::uint64_t i = 0; i < c.n; ++i) {
                EXPECT_EQ(a[i], swapped[i] ? 100 + static_cast<std::int64_t>(i) : static_cast<std::int64_t>(i));
                // The sum is the same whether or not the gene moved, so together with the check on
                // a it proves that b received the other parent's gene and nothing was lost or
                // copied twice.
                EXPECT_EQ(a[i] + b[i], 100 + 2 * static_cast<std::int64_t>(i));
            }
            EXPECT_EQ(draws_between(copy, rng), std::min(c.points, c.n - 1));  // one bounded draw per cut
        }
    }
}

TEST(PointCrossover, WorkedCases) {
    // Points 5 on length 3: the cuts are always 1 and 2, so only gene 1 moves.
    // Points 1 on length 2: one draw, gene 1 always moves.
    for (std::uint64_t seed = 0; seed < 10; ++seed) {
        StreamRng rng = StreamRng::seed_from_u64(seed);
        Ints a{1, 2, 3}, b{4, 5, 6};
        PointCrossover{5}.cross(std::span(a), std::span(b), rng);
        EXPECT_EQ(a, (Ints{1, 5, 3}));
        Ints c{1, 2}, d{3, 4};
        EXPECT_EQ(count_draws(rng, [&](StreamRng& r) { PointCrossover{1}.cross(std::span(c), std::span(d), r); }), 1u);
        EXPECT_EQ(c, (Ints{1, 4}));
    }
    // Points 3 on length 10 with the sample (1, 4, 6): cuts 2, 5, 7, so genes 2 to 4
    // and 7 to 9 move.
    std::uint64_t seed = 0;
    // Tries seeds until the sample is the one worked out by hand. Drawing 3 out of 9 matches what
    // exchanged_by_points does for 3 points on 10 genes.
    for (;; ++seed) {
        StreamRng probe = StreamRng::seed_from_u64(seed);
        if (rng::sample_distinct(probe, 3, 9).to_vector() == std::vector<std::uint64_t>{1, 4, 6}) break;
    }
    StreamRng rng = StreamRng::seed_from_u64(seed);
    Ints a = iota_genes(10, 0), b = iota_genes(10, 10);
    PointCrossover{3}.cross(std::span(a), std::span(b), rng);
    EXPECT_EQ(a, (Ints{0, 1, 12, 13, 14, 5, 6, 17, 18, 19}));
    // Length 1 and 0: nothing, no draw.
    for (std::size_t n : {0u, 1u}) {
        Ints x(n, 1), y(n, 2);
        EXPECT_EQ(count_draws(rng, [&](StreamRng& r) { PointCrossover{3}.cross(std::span(x), std::span(y), r); }), 0u);
        EXPECT_EQ(x, Ints(n, 1));
    }
}

TEST(PointCrossover, BinaryMatchesGeneWise) {
    // The lengths sit on both sides of a 64-bit word edge and also span several words, where masks
    // built per word are easiest to get wrong.
    for (std::uint64_t n : {1u, 5u, 63u, 64u, 65u, 130u, 200u}) {
        for (std::uint64_t points : {1u, 2u, 3u, 8u}) {
            StreamRng rng = StreamRng::seed_from_u64(n * 10 + points);
            BinaryGenome a = random_bits(n, rng), b = random_bits(n, rng);
            // The bits are copied into integer lists so that the gene-by-gene form can act as the
            // reference for the packed form.
            Ints ga, gb;
            for (int x : bits(a)) ga.push_back(x);
            for (int x : bits(b)) gb.push_back(x);
            StreamRng r1 = rng, r2 = rng;
            PointCrossover{points}.cross(a, b, r1);
            PointCrossover{points}.cross(std::span(ga), std::span(gb), r2);
            // Equal states mean both forms took the same draws, so a seed gives the same cuts
            // whichever way the genome is stored.
            EXPECT_EQ(r1, r2);
            EXPECT_EQ(bits(a), std::vector<int>(ga.begin(), ga.end()));
            EXPECT_EQ(bits(b), std::vector<int>(gb.begin(), gb.end()));
            EXPECT_EQ(Binary::check_words(a).has_value(), true);
            EXPECT_EQ(Binary::check_words(b).has_value(), true);
        }
    }
}

// ----- uniform crossover

TEST(UniformCrossover, ExchangesTheWalkedPositions) {
    for (double rate : {0.5, 0.3, 0.7, 1e-3, 1.0, 0.0}) {
        StreamRng rng = StreamRng::seed_from_u64(3), copy = rng;
        std::vector<bool> chosen(150, false);
        // Walks the copy with the same rate and length as the crossing below, recording the
        // positions that should be exchanged.
        RateSampler::create(rate).for_each_chosen(150, copy, [&](std::uint64_t p) { chosen[p] = true; });
        Reals a(150), b(150);
        for (std::size_t i = 0; i < 150; ++i) {
            a[i] = static_cast<double>(i);
            // The extra -1 keeps b[0] below zero. Without it, b[0] would be negative zero, which
            // is not less than 0, and the sign could no longer tell the parents apart at gene 0.
            b[i] = -static_cast<double>(i) - 1;
        }
        UniformCrossover{rate}.cross(std::span(a), std::span(b), rng);
        EXPECT_EQ(rng, copy);
        for (std::size_t i = 0; i < 150; ++i) EXPECT_EQ(a[i] < 0, chosen[i]) << rate << " " << i;
    }
}

TEST(UniformCrossover, BinaryMatchesGeneWise) {
    // The word-wise form takes the same draws and exchanges the same bits as the
    // gene-wise walk, for every form of the rate.
    for (double rate : {0.5, 0.3, 0.7, 1e-3, 1.0, 0.0}) {
        for (std::uint64_t n : {1u, 63u, 64u, 65u, 200u}) {
            StreamRng rng = StreamRng::seed_from_u64(n + 1000);
            BinaryGenome a = random_bits(n, rng), b = random_bits(n, rng);
            Ints ga, gb;
            for (int x : bits(a)) ga.push_back(x);
            for (int x : bits(b)) gb.push_back(x);
            StreamRng r1 = rng, r2 = rng;
            UniformCrossover{rate}.cross(a, b, r1);
            UniformCrossover{rate}.cross(std::span(ga), std::span(gb), r2);
            EXPECT_EQ(r1, r2);
            EXPECT_EQ(bits(a), std::vector<int>(ga.begin(), ga.end()));
            EXPECT_EQ(bits(b), std::vector<int>(gb.begin(), gb.end()));
            EXPECT_TRUE(Binary::check_words(a).has_value());
            if (rate == 0.5) {
                // At rate 0.5 one draw serves up to 64 genes, rounded up: 64 genes take (64 + 63)
                // / 64 = 1 draw, 65 take 2 and 200 take 4.
                EXPECT_EQ(draws_between(rng, r1), (n + 63) / 64);
            }
        }
    }
    // Only bits in which the parents differ change.
    StreamRng rng = StreamRng::seed_from_u64(1);
    // The parents agree at positions 0, 3 and 4, so those bits must survive whatever is exchanged.
    BinaryGenome a = bits_of({1, 1, 0, 0, 1}), b = bits_of({1, 0, 1, 0, 1});
    UniformCrossover{0.5}.cross(a, b, rng);
    EXPECT_EQ(a.bit(0), true);
    EXPECT_EQ(a.bit(3), false);
    EXPECT_EQ(a.bit(4), true);
    // At positions 1 and 2 the parents hold 1, 0 and 0, 1. The sum is 1 when both genes move or
    // neither does, and 0 or 2 when just one moves, so this check rests on the draw that seed 1
    // gives.
    EXPECT_EQ(a.bit(1) + a.bit(2), 1);
}

// ----- real crossovers

TEST(SimulatedBinaryCrossover, MatchesThePublishedFormula) {
    // Every gene recomputed from the same draws with the textbook spread factor.
    const Real kind = real_kind({{0, 1}, {-5, 5}, {2, 2}, {-1e3, 1e3}, {0, 1}});
    for (double eta : {0.0, 2.0, 15.0, 100.0}) {
        for (std::uint64_t seed = 0; seed < 40; ++seed) {
            StreamRng rng = StreamRng::seed_from_u64(seed), copy = rng;
            // Gene 2 has equal parents in a one-point range, and gene 4 has parents 1e-15 apart,
            // below the 1e-14 limit. Both must stay unchanged even when the coin would allow a
            // crossing.
            Reals a{0.2, -4.0, 2.0, 10.0, 0.5}, b{0.9, 3.0, 2.0, -700.0, 0.5 + 1e-15};
            const Reals pa = a, pb = b;
            SimulatedBinaryCrossover{eta}.cross(kind, a, b, rng);
            for (std::size_t i = 0; i < 5; ++i) {
                // The top bit of a whole draw is the coin, taken before the parents are compared,
                // so a gene with equal parents still uses one draw. A set bit leaves the gene
                // alone.
                const bool coin = (copy.next_u64() >> 63) != 0;
                if (coin || std::fabs(pa[i] - pb[i]) <= 1e-14) {
                    EXPECT_EQ(a[i], pa[i]);
                    EXPECT_EQ(b[i], pb[i]);
                    continue;
                }
                const double y1 = std::min(pa[i], pb[i]), y2 = std::max(pa[i], pb[i]);
                const double u = copy.next_f64();
                const double e = eta + 1;
                const Bound bd = kind.bounds()[i];
                // As u nears 1 the spread nears beta, which puts the child exactly on its bound.
                // For parents 0.2 and 0.9 with low 0, beta is 1 + 0.4 / 0.7, about 1.571; times
                // the distance 0.7 that is 1.1, so c1 = 0.5 * (1.1 - 1.1) = 0.
                auto spread = [&](double beta) {
                    const double alpha = 2 - std::pow(beta, -e);
                    return u <= 1 / alpha ? std::pow(u * alpha, 1 / e) : std::pow(1 / (2 - u * alpha), 1 / e);
                };
                double c1 = 0.5 * ((y1 + y2) - spread(1 + 2 * (y1 - bd.low) / (y2 - y1)) * (y2 - y1));
                double c2 = 0.5 * ((y1 + y2) + spread(1 + 2 * (bd.high - y2) / (y2 - y1)) * (y2 - y1));
                // The formula already ends at the bounds, so the clamp just absorbs rounding.
                c1 = std::clamp(c1, bd.low, bd.high);
                c2 = std::clamp(c2, bd.low, bd.high);
                // The order coin comes after the spread draw and decides which child gets the
                // lower value; reading it earlier would put the replay out of step.
                const bool keep = (copy.next_u64() >> 63) != 0;
                // The tolerance grows with the width of the range, since rounding error in a gene
                // running from -1000 to 1000 is far larger than in one from 0 to 1.
                const double tol = 1e-12 * (bd.high - bd.low);
                EXPECT_NEAR(a[i], keep ? c1 : c2, tol);
                EXPECT_NEAR(b[i], keep ? c2 : c1, tol);
            }
            EXPECT_EQ(rng, copy);
        }
    }
    // An exponent of 1 must return the base exactly, and a base of 0 must give infinity, 1 or 0
    // for a negative, zero or positive exponent, as std::pow does.
    EXPECT_EQ(sbx_power(0.3, 1.0), 0.3);
    EXPECT_EQ(sbx_power(0.0, -2.0), std::numeric_limits<double>::infinity());
    EXPECT_EQ(sbx_power(0.0, 0.0), 1.0);
    EXPECT_EQ(sbx_power(0.0, 0.5), 0.0);
}

TEST(RealCrossovers, ChildrenStayWithinBounds) {
    // Parents anywhere in wide, narrow and one-point ranges; children never leave
    // the range and a one-point gene never changes.
    const Real kind = real_kind({{-8e307, 8e307}, {0, 1e-300}, {3, 3}, {-1, 1}, {0, 1}, {1e15, 1e15 + 2}});
    const RealCrossover ops[] = {
        RealCrossover(SimulatedBinaryCrossover{0.0}), RealCrossover(SimulatedBinaryCrossover{20.0}),
        RealCrossover(BlendCrossover{0.5}),           RealCrossover(BlendCrossover{3.0}),
        RealCrossover(ArithmeticCrossover{}),         RealCrossover(ArithmeticCrossover{0.25}),
        RealCrossover(UniformCrossover{0.5}),         RealCrossover(PointCrossover{2}),
        RealCrossover(NoCrossover{}),
    };
    StreamRng rng = StreamRng::seed_from_u64(55);
    for (const RealCrossover& op : ops) {
        for (int trial = 0; trial < 300; ++trial) {
            Reals a = kind.random_genome(rng), b = kind.random_genome(rng);
            // Random parents would hardly ever land on the bounds, so every third trial places
            // gene 0 at opposite ends, the largest distance the range allows.
            if (trial % 3 == 0) {  // parents at the bounds
                a[0] = 8e307;
                b[0] = -8e307;
                a[3] = -1;
            }
            op.cross(kind, a, b, rng);
            ASSERT_TRUE(kind.check(a).has_value()) << kind.check(a).error().message();
            ASSERT_TRUE(kind.check(b).has_value()) << kind.check(b).error().message();
            EXPECT_EQ(a[2], 3.0);
            EXPECT_EQ(b[2], 3.0);
        }
    }
}

TEST(SimulatedBinaryCrossover, DrawsPerGene) {
    // One coin per gene; parents within 1e-14 stop there; a crossed gene takes the
    // coin, the spread and the order coin.
    const Real kind = real_kind({{0, 1}, {0, 1}});
    for (std::uint64_t seed = 0; seed < 30; ++seed) {
        StreamRng rng = StreamRng::seed_from_u64(seed), copy = rng;
        // Gene 0 differs by 1e-15 and gene 1 not at all, so both stop after their coin: two draws
        // for any seed.
        Reals a{0.3, 0.5}, b{0.3 + 1e-15, 0.5};
        EXPECT_EQ(count_draws(rng, [&](StreamRng& r) { SimulatedBinaryCrossover{2}.cross(kind, a, b, r); }), 2u);
        EXPECT_EQ(a, (Reals{0.3, 0.5}));
        Reals c{0.1}, d{0.8};
        const Real one = real_kind({{0, 1}});
        const bool skip = (copy.next_u64() >> 63) != 0;
        // Starts again from the seed because rng has already moved on. The copy has read the same
        // first coin, which predicts whether one draw or three follow.
        StreamRng r2 = StreamRng::seed_from_u64(seed);
        EXPECT_EQ(count_draws(r2, [&](StreamRng& r) { SimulatedBinaryCrossover{2}.cross(one, c, d, r); }),
                  skip ? 1u : 3u);
    }
}

TEST(BlendCrossover, UniformOnTheWidenedInterval) {
    const Real kind = real_kind({{-10, 10}, {0, 1}, {0, 1}});
    StreamRng rng = StreamRng::seed_from_u64(8);
    double sum = 0, low = 1e9, high = -1e9;
    const int trials = 20000;
    for (int t = 0; t < trials; ++t) {
        // Alpha 0.5 widens the interval by half the parents' distance on each side. Gene 0 gains
        // 0.5 * 2 = 1 at both ends, and gene 2 gains 0.5 * 0.4 = 0.2, which gives the upper limit
        // of 0.8 checked below.
        Reals a{1.0, 0.0, 0.2}, b{3.0, 0.0, 0.6};
        BlendCrossover{0.5}.cross(kind, a, b, rng);
        // Gene 0: [1 - 1, 3 + 1]; gene 1: both parents at low stay there; gene 2 cut at 0.
        for (double x : {a[0], b[0]}) {
            sum += x;
            low = std::min(low, x);
            high = std::max(high, x);
        }
        EXPECT_EQ(a[1], 0.0);
        EXPECT_EQ(b[1], 0.0);
        EXPECT_GE(a[2], 0.0);
        EXPECT_LE(a[2], 0.8);
    }
    EXPECT_GE(low, 0.0);
    EXPECT_LE(high, 4.0);
    // Of 40000 values spread evenly over a width of 4, about 100 fall within 0.01 of each end, so
    // missing an end by chance is practically impossible.
    EXPECT_LT(low, 0.01);
    EXPECT_GT(high, 3.99);
    // Mean 2, standard deviation of the mean 4 / sqrt(12 × 2 trials).
    EXPECT_NEAR(sum / (2 * trials), 2.0, 5 * 4 / std::sqrt(12.0 * 2 * trials));
    // alpha 0: between the parents.
    Reals a{1.0, 0.5, 0.5}, b{3.0, 0.5, 0.5};
    // With no widening the interval is the parents' own, and equal parents shrink it to a single
    // point, so gene 1 must keep 0.5 exactly.
    BlendCrossover{0.0}.cross(kind, a, b, rng);
    EXPECT_GE(a[0], 1.0);
    EXPECT_LE(a[0], 3.0);
    EXPECT_EQ(a[1], 0.5);
}

TEST(ArithmeticCrossover, OneWeightPerCrossing) {
    const Real kind = real_kind({{-10, 10}, {-10, 10}, {0, 1}});
    StreamRng rng = StreamRng::seed_from_u64(2), copy = rng;
    Reals a{1.0, -4.0, 0.0}, b{3.0, 6.0, 1.0};
    ArithmeticCrossover{}.cross(kind, a, b, rng);
    // One draw must serve all three genes; a weight drawn per gene would leave the generators
    // unequal on the next line.
    const double w = copy.next_f64();
    EXPECT_EQ(rng, copy);
    // Compared exactly, so the operator must round the same way as this expression; rearranging
    // its arithmetic can break the test. The second child uses the two weights exchanged.
    EXPECT_EQ(a[0], (1 - w) * 3.0 + w * 1.0);
    EXPECT_EQ(b[0], w * 3.0 + (1 - w) * 1.0);
    EXPECT_EQ(a[1], (1 - w) * 6.0 + w * -4.0);
    Reals c{1.0, -4.0, 0.0}, d{3.0, 6.0, 1.0};
    // A fixed weight replaces the draw. At 0.5 both children become the midpoint: (1 + 3) / 2 = 2,
    // (-4 + 6) / 2 = 1 and (0 + 1) / 2 = 0.5.
    EXPECT_EQ(count_draws(rng, [&](StreamRng& r) { ArithmeticCrossover{0.5}.cross(kind, c, d, r); }), 0u);
    EXPECT_EQ(c, (Reals{2.0, 1.0, 0.5}));
    EXPECT_EQ(d, c);
}

TEST(ListCrossover, AdaptiveChildrenKeepTheirSteps) {
    const AdaptiveReal kind = AdaptiveReal::create(real_kind({{0, 1}, {0, 1}, {0, 1}}), 0.1).value();
    StreamRng rng = StreamRng::seed_from_u64(4);
    AdaptiveRealGenome a{{0.1, 0.2, 0.3}, 0.5}, b{{0.7, 0.8, 0.9}, 2.0};
    // Rate 1.0 exchanges all the genes, so a step that travelled with them would show up as
    // swapped.
    ListCrossover(UniformCrossover{1.0}).cross(kind, a, b, rng);
    EXPECT_EQ(a.genes, (Reals{0.7, 0.8, 0.9}));
    EXPECT_EQ(a.step, 0.5);
    EXPECT_EQ(b.step, 2.0);
    const Integer ints = Integer::create(IntegerBound{-3, 3}, 4).value();
    for (int trial = 0; trial < 20; ++trial) {
        // One parent has no zeros and the other has nothing else, so the first zero in x marks the
        // cut. A cut at 2 gives x = 1, 2, 0, 0 and y = 0, 0, 3, -3.
        Ints x{1, 2, 3, -3}, y{0, 0, 0, 0};
        ListCrossover(PointCrossover{1}).cross(ints, x, y, rng);
        // One cut: the tail from the cut on moves, the first gene never.
        std::size_t cut = 1;
        while (cut < 4 && x[cut] != 0) ++cut;
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(x[i], i < cut ? (Ints{1, 2, 3, -3})[i] : 0);
            EXPECT_EQ(y[i], i < cut ? 0 : (Ints{1, 2, 3, -3})[i]);
        }
        // A value of 4 would mean that no gene moved, which one point on four genes must not
        // allow.
        EXPECT_LT(cut, 4u);
    }
}

TEST(Crossovers, NoCrossoverDrawsNothing) {
    StreamRng rng = StreamRng::seed_from_u64(1);
    const Real kind = real_kind({{0, 1}});
    Reals a{0.1}, b{0.9};
    EXPECT_EQ(count_draws(rng, [&](StreamRng& r) { RealCrossover(NoCrossover{}).cross(kind, a, b, r); }), 0u);
    EXPECT_EQ(a, Reals{0.1});
    // Lets a caller tell an operator that mixes parents from one that leaves both as they are.
    EXPECT_FALSE(RealCrossover(NoCrossover{}).recombines());
    EXPECT_TRUE(ListCrossover(PointCrossover{1}).recombines());
}

TEST(Crossovers, RefuseMismatchedChildren) {
    const Real kind = real_kind({{0, 1}, {0, 1}});
    StreamRng rng = StreamRng::seed_from_u64(1);
    // Returns a fixed word when nothing is thrown, so a missing refusal appears as a readable
    // mismatch. Exceptions of other types pass through and fail the test.
    auto message = [](auto&& f) -> std::string {
        try {
            f();
        } catch (const InternalFailure& e) {
            return e.what();
        }
        return "accepted";
    };
    // The first pair has different lengths and the second has equal lengths that do not fit the
    // kind. Since three also misfits the kind, the first expectation fixes that the lengths are
    // compared before the fit.
    Reals two{0.1, 0.2}, three{0.1, 0.2, 0.3}, three2{0.4, 0.5, 0.6};
    for (const RealCrossover& op :
         {RealCrossover(SimulatedBinaryCrossover{1}), RealCrossover(BlendCrossover{0.1}),
          RealCrossover(ArithmeticCrossover{}), RealCrossover(UniformCrossover{0.5}), RealCrossover(PointCrossover{1})}) {
        EXPECT_EQ(message([&] { op.cross(kind, two, three, rng); }), "genomes of different lengths");
        EXPECT_EQ(message([&] { op.cross(kind, three, three2, rng); }),
                  "a genome of 3 genes does not fit its kind of 2 genes");
    }
    // Lengths 70 and 69 both need two words, so comparing word counts alone would not notice the
    // difference.
    BinaryGenome a = Binary::zeros(70), b = Binary::zeros(69);
    EXPECT_EQ(message([&] { UniformCrossover{0.5}.cross(a, b, rng); }), "genomes of different lengths");
    EXPECT_EQ(message([&] { PointCrossover{2}.cross(a, b, rng); }), "genomes of different lengths");
    BinaryGenome short_words = Binary::zeros(70);
    // The length stays at 70 while one of its two words is removed, so the refusal has to come
    // from checking the words against the length.
    short_words.words.pop_back();
    EXPECT_EQ(message([&] { PointCrossover{2}.cross(short_words, a, rng); }),
              "a binary genome of 70 bits held in 1 words");
    Ints x{1, 2}, y{1};
    EXPECT_EQ(message([&] { PointCrossover{1}.cross(std::span(x), std::span(y), rng); }), "genomes of different lengths");
}

TEST(CrossoverSettings, BuildersAndRefusals) {
    // Fills points, eta and alpha whatever the kind, so a builder has to ignore the fields its
    // kind does not use.
    auto settings = [](CrossoverKind kind) {
        CrossoverSettings s;
        s.kind = kind;
        s.points = 2;
        s.eta = 15;
        s.alpha = 0.5;
        return s;
    };
    EXPECT_EQ(RealCrossover::from_settings(settings(CrossoverKind::SimulatedBinary)).value(),
              RealCrossover(SimulatedBinaryCrossover{15}));
    EXPECT_EQ(RealCrossover::from_settings(settings(CrossoverKind::Uniform)).value(),
              RealCrossover(UniformCrossover{0.5}));
    EXPECT_EQ(RealCrossover::from_settings(settings(CrossoverKind::Arithmetic)).value(),
              RealCrossover(ArithmeticCrossover{}));
    EXPECT_EQ(ListCrossover::from_settings(settings(CrossoverKind::Point), "binary").value(),
              ListCrossover(PointCrossover{2}));

    const std::string real_list =
        "SimulatedBinaryCrossover, BlendCrossover, ArithmeticCrossover, UniformCrossover, PointCrossover or "
        "NoCrossover";
    struct Case {
        CrossoverSettings settings;
        bool real;
        std::string message;  // an Error's message, or the refusal text
    };
    // Zero points is tried with both builders, while the bad eta and alpha values go just to the
    // real one, because the list builder refuses those kinds by name.
    CrossoverSettings zero_points = settings(CrossoverKind::Point);
    zero_points.points = 0;
    CrossoverSettings bad_eta = settings(CrossoverKind::SimulatedBinary);
    bad_eta.eta = -1;
    CrossoverSettings nan_alpha = settings(CrossoverKind::Blend);
    nan_alpha.alpha = std::numeric_limits<double>::quiet_NaN();
    CrossoverSettings inf_eta = settings(CrossoverKind::SimulatedBinary);
    inf_eta.eta = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {zero_points, true, "invalid setting `crossover_points`: must be at least 1"},
        {zero_points, false, "invalid setting `crossover_points`: must be at least 1"},
        {bad_eta, true, "invalid setting `sbx_eta`: must be 0 or more and finite, got -1"},
        {inf_eta, true, "invalid setting `sbx_eta`: must be 0 or more and finite, got inf"},
        {nan_alpha, true, "invalid setting `blend_alpha`: must be 0 or more and finite, got NaN"},
        {settings(CrossoverKind::Order), true, "OrderCrossover doesn't work with real genomes; use " + real_list},
        {settings(CrossoverKind::Subtree), true, "SubtreeCrossover doesn't work with real genomes; use " + real_list},
        {settings(CrossoverKind::DifferentialEvolution), true,
         "DifferentialEvolutionCrossover works with Moead only; use SimulatedBinaryCrossover"},
        {settings(CrossoverKind::SimulatedBinary), false,
         "SimulatedBinaryCrossover doesn't work with integer genomes; use UniformCrossover, PointCrossover or "
         "NoCrossover"},
        {settings(CrossoverKind::Cycle), false,
         "CycleCrossover doesn't work with integer genomes; use UniformCrossover, PointCrossover or NoCrossover"},
    };
    for (const Case& c : cases) {
        // A refusal holds either an Error, for a value out of range, or plain text, for a kind
        // that does not suit the genome. The name passed here is the one that appears in the
        // expected "integer genomes" messages.
        const Refusal refusal = c.real ? RealCrossover::from_settings(c.settings).error()
                                       : ListCrossover::from_settings(c.settings, "integer").error();
        const std::string got = std::holds_alternative<Error>(refusal) ? std::get<Error>(refusal).message()
                                                                       : std::get<std::string>(refusal);
        EXPECT_EQ(got, c.message);
    }
}

}  // namespace
}  // namespace quorlane::op
