#include "operator/selection.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <vector>

#include "operator/draws.hpp"

namespace quorlane::op::selection_test {
namespace {

using test::count_draws;
using Indices = std::vector<std::uint64_t>;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

struct Entry {
    std::optional<Fitness> fitness;
};

Entry feasible(double value) { return {Fitness{value, 0.0}}; }
Entry infeasible(double value, double violation) { return {Fitness{value, violation}}; }
Entry unevaluated() { return {std::nullopt}; }

std::vector<Entry> feasible_values(std::initializer_list<double> values) {
    std::vector<Entry> out;
    for (double v : values) out.push_back(feasible(v));
    return out;
}

// Counts how often each index comes up, as a share of all picks.
std::vector<double> shares(const Indices& picks, std::size_t n) {
    std::vector<double> out(n, 0.0);
    for (std::uint64_t i : picks) out[i] += 1.0;
    for (double& x : out) x /= static_cast<double>(picks.size());
    return out;
}

// Each share within 5 standard deviations of its probability: a scheme that picks in
// the wrong proportions misses by far more over these sample sizes.
void expect_shares(const Indices& picks, const std::vector<double>& probabilities) {
    const std::vector<double> got = shares(picks, probabilities.size());
    const double trials = static_cast<double>(picks.size());
    for (std::size_t i = 0; i < probabilities.size(); ++i) {
        const double p = probabilities[i];
        const double sigma = std::sqrt(p * (1 - p) / trials);
        if (p == 0.0) {
            EXPECT_EQ(got[i], 0.0) << "index " << i;
        } else {
            EXPECT_NEAR(got[i], p, 5 * sigma) << "index " << i;
        }
    }
}

// ----- keys

TEST(FitnessKey, OrdersAsTheFitnessOrder) {
    // Against the library's fitness order on records of every kind, both senses.
    const std::vector<std::optional<Fitness>> records = {
        std::nullopt,         Fitness{nan, 0.0},   Fitness{nan, 3.0},    Fitness{1.0, 0.0},  Fitness{-0.0, 0.0},
        Fitness{0.0, 0.0},    Fitness{-inf, 0.0},  Fitness{inf, 0.0},    Fitness{5.0, 0.1},  Fitness{1.0, 0.1},
        Fitness{1.0, inf},    Fitness{-7.5, 2.0},  Fitness{1e308, 0.0},  Fitness{-1e-300, 0.0}, Fitness{2.0, 1e-300},
    };
    for (bool minimise : {true, false}) {
        for (const auto& a : records) {
            for (const auto& b : records) {
                const FitnessKey ka = select::fitness_key(a, minimise), kb = select::fitness_key(b, minimise);
                // Without a fitness an entry sorts as the invalid record.
                const Fitness fa = a.value_or(Fitness::invalid()), fb = b.value_or(Fitness::invalid());
                EXPECT_EQ(ka > kb, fitness_before(fa, fb, minimise));
                EXPECT_EQ(ka == kb, !fitness_before(fa, fb, minimise) && !fitness_before(fb, fa, minimise));
            }
        }
    }
    EXPECT_EQ(select::fitness_key(std::nullopt, true), FitnessKey{});
    EXPECT_EQ(select::fitness_key(Fitness{nan, 4.0}, false), FitnessKey{});
}

// ----- random and tournament

TEST(RandomSelection, UniformIndices) {
    StreamRng rng = StreamRng::seed_from_u64(1);
    EXPECT_EQ(count_draws(rng, [](StreamRng& r) { EXPECT_TRUE(select::random(0, 5, r).empty()); }), 0u);
    StreamRng copy = rng;
    Indices expected;
    for (int k = 0; k < 7; ++k) expected.push_back(copy.below(10));
    EXPECT_EQ(select::random(10, 7, rng), expected);
    EXPECT_EQ(rng, copy);
}

// A tournament written out plainly with the library's fitness order.
Indices plain_tournament(const std::vector<Entry>& entries, bool minimise, std::uint64_t count, std::uint64_t size,
                         StreamRng& rng) {
    Indices out;
    const std::uint64_t n = entries.size();
    auto rank_of = [&](std::uint64_t i) { return entries[i].fitness.value_or(Fitness::invalid()); };
    for (std::uint64_t c = 0; c < count; ++c) {
        std::uint64_t winner = rng.below(n);
        for (std::uint64_t r = 1; r < size; ++r) {
            const std::uint64_t challenger = rng.below(n);
            if (fitness_before(rank_of(challenger), rank_of(winner), minimise)) winner = challenger;
        }
        out.push_back(winner);
    }
    return out;
}

TEST(Tournament, MatchesAPlainTournamentOnBothPaths) {
    StreamRng make = StreamRng::seed_from_u64(31);
    std::vector<Entry> entries;
    for (int i = 0; i < 100; ++i) {
        const std::uint64_t kind = make.below(6);
        if (kind == 0) entries.push_back(unevaluated());
        else if (kind == 1) entries.push_back(feasible(nan));
        else if (kind == 2) entries.push_back(infeasible(make.next_f64(), static_cast<double>(make.below(3))));
        else entries.push_back(feasible(static_cast<double>(make.below(20)) - 10.0));
    }
    // count × (size - 1) below n compares entries directly, otherwise keys first.
    struct Case {
        std::uint64_t count, size;
    };
    for (const Case c : {Case{3, 3}, Case{49, 3}, Case{50, 3}, Case{200, 4}, Case{5, 1}, Case{7, 0}}) {
        for (bool minimise : {true, false}) {
            StreamRng a = StreamRng::seed_from_u64(c.count * 7 + c.size), b = a;
            EXPECT_EQ(Tournament{c.size}.select(entries, minimise, c.count, a),
                      plain_tournament(entries, minimise, c.count, std::max<std::uint64_t>(c.size, 1), b));
            EXPECT_EQ(a, b);
        }
    }
}

TEST(Tournament, EdgeCases) {
    StreamRng rng = StreamRng::seed_from_u64(4);
    const std::vector<Entry> none;
    EXPECT_EQ(count_draws(rng, [&](StreamRng& r) { EXPECT_TRUE(Tournament{3}.select(none, true, 5, r).empty()); }), 0u);
    // Size 1 is a uniform pick.
    const auto entries = feasible_values({3, 1, 2, 5});
    StreamRng copy = rng;
    EXPECT_EQ(Tournament{1}.select(entries, true, 20, rng), select::random(4, 20, copy));
    // Without any fitness the first contestant of each tournament stays.
    const std::vector<Entry> blank(5, unevaluated());
    copy = rng;
    Indices firsts;
    for (int k = 0; k < 10; ++k) {
        firsts.push_back(copy.below(5));
        copy.below(5);
        copy.below(5);
    }
    EXPECT_EQ(Tournament{3}.select(blank, true, 10, rng), firsts);
    // A tournament larger than the population draws with replacement, within range.
    const Indices big = Tournament{50}.select(entries, true, 100, rng);
    ASSERT_EQ(big.size(), 100u);
    for (std::uint64_t i : big) EXPECT_LT(i, 4u);
    EXPECT_EQ(std::count(big.begin(), big.end(), 1u), 100);  // the best meets every tournament
}

TEST(Tournament, PressureMatchesTheOrderStatistics) {
    // With replacement, the entry of rank r (1 the best) of n wins a tournament of
    // size s with probability ((n - r + 1)^s - (n - r)^s) / n^s.
    const auto entries = feasible_values({4, 1, 5, 2, 3});  // ranks 4, 1, 5, 2, 3 when minimising
    const int rank[] = {4, 1, 5, 2, 3};
    for (std::uint64_t s : {2u, 3u, 5u}) {
        StreamRng rng = StreamRng::seed_from_u64(100 + s);
        const Indices picks = Tournament{s}.select(entries, true, 40000, rng);
        std::vector<double> p;
        for (int r : rank)
            p.push_back((std::pow(5 - r + 1, s) - std::pow(5 - r, s)) / std::pow(5.0, static_cast<double>(s)));
        expect_shares(picks, p);
    }
}

TEST(Tournament, FeasibilityAndValidityDecideFirst) {
    // A feasible entry beats any infeasible one; a NaN value loses to every number.
    const std::vector<Entry> entries = {infeasible(-100, 0.5), feasible(100), feasible(nan), infeasible(-1, 1e-300)};
    StreamRng rng = StreamRng::seed_from_u64(6);
    const Indices picks = Tournament{64}.select(entries, true, 200, rng);
    EXPECT_EQ(std::count(picks.begin(), picks.end(), 1u), 200);
    const std::vector<Entry> bad = {feasible(nan), infeasible(1e300, inf)};
    const Indices worst = Tournament{64}.select(bad, false, 200, rng);
    EXPECT_EQ(std::count(worst.begin(), worst.end(), 1u), 200);
}

// ----- truncation

TEST(Truncation, Candidates) {
    struct Case {
        std::uint64_t n;
        double fraction;
        std::uint64_t m;
    };
    const Case cases[] = {
        {100, 0.07, 7},  // 7.000000000000001 is 7
        {50, 0.14, 7},   {10, 0.25, 3},  // 2.5 rounds up
        {10, 0.3, 3},    // 3.0000000000000004 is 3
        {3, 0.1, 1},     {1000, 1e-9, 1}, {10, 1.0, 10}, {7, 0.5, 4}, {0, 0.5, 1},
        {10, 0.0, 1},    {10, -1.0, 1},  {10, nan, 1},  {10, 7.0, 10},
    };
    for (const Case& c : cases) EXPECT_EQ(Truncation::candidates(c.n, c.fraction), c.m) << c.n << " " << c.fraction;
}

TEST(Truncation, PicksUniformlyAmongTheBest) {
    // Values 0..9 spread over the population; the best 3 when minimising are 0, 1, 2.
    const auto entries = feasible_values({7, 2, 9, 0, 5, 1, 8, 3, 6, 4});
    StreamRng rng = StreamRng::seed_from_u64(8);
    const Indices picks = Truncation{0.3}.select(entries, true, 30000, rng);
    expect_shares(picks, {0, 1.0 / 3, 0, 1.0 / 3, 0, 1.0 / 3, 0, 0, 0, 0});
    const Indices best_of_max = Truncation{0.2}.select(entries, false, 3000, rng);
    expect_shares(best_of_max, {0, 0, 0.5, 0, 0, 0, 0.5, 0, 0, 0});

    // Equal keys across the cut: the lower indices are inside.
    const auto ties = feasible_values({1, 1, 1, 1});
    const Indices tied = Truncation{0.5}.select(ties, true, 200, rng);
    for (std::uint64_t i : tied) EXPECT_LT(i, 2u);

    const std::vector<Entry> none;
    EXPECT_EQ(count_draws(rng, [&](StreamRng& r) { EXPECT_TRUE(Truncation{0.5}.select(none, true, 3, r).empty()); }),
              0u);
    EXPECT_EQ(count_draws(rng, [&](StreamRng& r) { EXPECT_TRUE(Truncation{0.5}.select(entries, true, 0, r).empty()); }),
              0u);
}

// ----- proportional weights

TEST(ProportionalWeights, Cases) {
    struct Case {
        std::vector<Entry> entries;
        bool minimise;
        std::optional<std::vector<double>> weights;
        const char* why;
    };
    using W = std::vector<double>;
    const Case cases[] = {
        {feasible_values({1, 2, 3}), true, W{2, 1, 0}, "distance from the worst"},
        {feasible_values({1, 2, 3}), false, W{0, 1, 2}, "maximising turns it round"},
        {{feasible(1), infeasible(-5, 1), unevaluated(), feasible(nan), feasible(3)}, true, W{2, 0, 0, 0, 0},
         "unusable entries weigh 0 even with the best value"},
        {feasible_values({4, 4, 4}), true, std::nullopt, "all equal"},
        {{feasible(4), infeasible(1, 2)}, true, std::nullopt, "a single usable entry"},
        {{unevaluated(), infeasible(1, 1), feasible(nan)}, true, std::nullopt, "nobody usable"},
        {{}, true, std::nullopt, "empty"},
        {feasible_values({-0.0, 0.0}), true, std::nullopt, "-0 and +0 are equal here"},
        {feasible_values({1, 2, inf}), true, W{1, 1, 0}, "an infinite worst"},
        {feasible_values({-inf, 1, -inf}), true, W{1, 0, 1}, "an infinite best when minimising"},
        {feasible_values({inf, 5, inf}), false, W{1, 0, 1}, "an infinite best when maximising"},
        {{feasible(inf), feasible(inf), infeasible(1, 1)}, true, W{1, 1, 0}, "all usable values infinite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(select::proportional_weights(c.entries, c.minimise), c.weights);
    }
}

TEST(ProportionalWeights, HugeValuesAreScaledNotOverflowed) {
    // Differences of ±1e308 overflow; scaled by 2^-32 they stay finite and keep
    // their ratios.
    const auto entries = feasible_values({1e308, -1e308, 0.0, 5e307});
    const auto w = select::proportional_weights(entries, true);
    ASSERT_TRUE(w.has_value());
    double total = 0;
    for (double x : *w) {
        EXPECT_TRUE(std::isfinite(x));
        total += x;
    }
    EXPECT_TRUE(std::isfinite(total));
    EXPECT_EQ((*w)[0], 0.0);
    EXPECT_DOUBLE_EQ((*w)[1], 2 * (1e308 * 0x1p-32));
    EXPECT_DOUBLE_EQ((*w)[2], 1e308 * 0x1p-32);
    EXPECT_DOUBLE_EQ((*w)[3], 5e307 * 0x1p-32);

    // The roulette over them picks in those proportions.
    StreamRng rng = StreamRng::seed_from_u64(21);
    expect_shares(Roulette{}.select(entries, true, 30000, rng), {0, 2 / 3.5, 1 / 3.5, 0.5 / 3.5});

    // Infinite values beside huge finite ones still give finite weights.
    const auto mixed = feasible_values({inf, 1e308, -1e308, -inf});
    const auto wm = select::proportional_weights(mixed, false);
    EXPECT_EQ(wm, (std::vector<double>{1, 0, 0, 0}));
    // No usable value beside ±1e308 in a larger population triggers the guard alone.
    const auto maxed = feasible_values({1.7976931348623157e308, -1.7976931348623157e308});
    const auto wx = select::proportional_weights(maxed, false);
    ASSERT_TRUE(wx.has_value());
    EXPECT_TRUE(std::isfinite((*wx)[0]));
    EXPECT_GT((*wx)[0], 0.0);
}

TEST(WheelDraw, FirstCumulativeSumAboveTheSpin) {
    const std::vector<double> cum{2, 3, 3};
    for (std::uint64_t seed = 0; seed < 50; ++seed) {
        StreamRng rng = StreamRng::seed_from_u64(seed), copy = rng;
        const Indices picks = select::wheel_draw(cum, 1, 20, rng);
        for (std::uint64_t i : picks) {
            const double x = copy.next_f64() * 3.0;
            EXPECT_EQ(i, x < 2.0 ? 0u : 1u);  // index 2 has weight 0 and never comes up
        }
        EXPECT_EQ(rng, copy);
    }
    // A spin that rounds up to the total lands on the last positive weight.
    StreamRng rng = StreamRng::seed_from_u64(0);
    const std::vector<double> tiny{0.0, 1e-320, 1e-320, 1e-320};
    for (std::uint64_t i : select::wheel_draw(tiny, 1, 100, rng)) EXPECT_EQ(i, 1u);
}

TEST(Roulette, ProportionsAndFallback) {
    const auto entries = feasible_values({1, 2, 3, 2.5});
    StreamRng rng = StreamRng::seed_from_u64(40);
    // Weights 2, 1, 0, 0.5 when minimising.
    expect_shares(Roulette{}.select(entries, true, 40000, rng), {2 / 3.5, 1 / 3.5, 0, 0.5 / 3.5});
    // Nobody usable: uniform over everybody.
    const std::vector<Entry> blank = {unevaluated(), infeasible(1, 1), feasible(nan)};
    StreamRng copy = rng;
    EXPECT_EQ(Roulette{}.select(blank, true, 50, rng), select::random(3, 50, copy));
    const auto equal = feasible_values({2, 2});
    copy = rng;
    EXPECT_EQ(Roulette{}.select(equal, true, 50, rng), select::random(2, 50, copy));
}

TEST(StochasticUniversalSampling, EquallySpacedPointers) {
    // Weights 0, 1, 1, 1 with three pointers: each of 1, 2, 3 exactly once.
    const auto entries = feasible_values({0, 1, 1, 1});
    std::map<Indices, int> orders;
    for (std::uint64_t seed = 0; seed < 200; ++seed) {
        StreamRng rng = StreamRng::seed_from_u64(seed);
        Indices picks = StochasticUniversalSampling{}.select(entries, false, 3, rng);
        ++orders[picks];
        std::sort(picks.begin(), picks.end());
        EXPECT_EQ(picks, (Indices{1, 2, 3}));
    }
    EXPECT_EQ(orders.size(), 6u);  // returned in a shuffled order

    // Every index comes up its expected number of times, rounded down or up.
    StreamRng rng = StreamRng::seed_from_u64(3);
    const auto values = feasible_values({1, 9, 4, 7, 2, 10, 3});
    const std::vector<double> w = *select::proportional_weights(values, false);
    double total = 0;
    for (double x : w) total += x;
    for (std::uint64_t count : {1u, 5u, 13u, 100u}) {
        const Indices picks = StochasticUniversalSampling{}.select(values, false, count, rng);
        ASSERT_EQ(picks.size(), count);
        for (std::size_t i = 0; i < w.size(); ++i) {
            const double expected = static_cast<double>(count) * w[i] / total;
            const auto got = static_cast<double>(std::count(picks.begin(), picks.end(), i));
            EXPECT_GE(got, std::floor(expected) - 1e-9);
            EXPECT_LE(got, std::ceil(expected) + 1e-9);
        }
    }
    // Draws: one spin, then the shuffle's bounded draws.
    EXPECT_EQ(count_draws(rng, [&](StreamRng& r) { StochasticUniversalSampling{}.select(values, true, 4, r); }), 4u);
    EXPECT_EQ(count_draws(rng, [&](StreamRng& r) {
                  EXPECT_TRUE(StochasticUniversalSampling{}.select(values, true, 0, r).empty());
              }),
              0u);
}

// ----- rank

TEST(Rank, Weights) {
    auto keys_of = [](const std::vector<Entry>& entries, bool minimise) {
        return select::fitness_keys(entries, minimise);
    };
    using W = std::vector<double>;
    EXPECT_EQ(Rank::weights(keys_of(feasible_values({5, 3}), true), 2.0), (W{0, 2}));
    EXPECT_EQ(Rank::weights(keys_of(feasible_values({5, 3, 4}), true), 1.0), (W{1, 1, 1}));
    // The middle two tie and share positions 1 and 2.
    EXPECT_EQ(Rank::weights(keys_of(feasible_values({1, 2, 2, 3}), false), 1.5), (W{0.5, 1.0, 1.0, 1.5}));
    // Unevaluated and NaN tie below every number; infeasible below every feasible.
    const std::vector<Entry> mixed = {feasible(nan), infeasible(-100, 1), unevaluated(), feasible(50), feasible(-0.0),
                                      feasible(0.0)};
    // Positions: NaN and unevaluated 0.5, infeasible 2, 50 is 3, +0 is 4, -0 is 5.
    EXPECT_EQ(Rank::weights(keys_of(mixed, true), 2.0), (W{0.2, 0.8, 0.2, 1.2, 2.0, 1.6}));
}

TEST(Rank, PicksInProportionToRank) {
    const auto entries = feasible_values({3, 1, 4, 2});
    for (double pressure : {1.0, 1.5, 2.0}) {
        StreamRng rng = StreamRng::seed_from_u64(static_cast<std::uint64_t>(pressure * 10));
        const std::vector<double> position = {2, 0, 3, 1};  // maximising, 0 the worst
        std::vector<double> p;
        for (double pos : position) p.push_back((pos * 2 * (pressure - 1) / 3 + (2 - pressure)) / 4);
        expect_shares(Rank{pressure}.select(entries, false, 40000, rng), p);
    }
    // Fewer than two entries: uniform.
    StreamRng rng = StreamRng::seed_from_u64(2), copy = rng;
    EXPECT_EQ(Rank{2.0}.select(feasible_values({1}), true, 5, rng), select::random(1, 5, copy));
    EXPECT_EQ(count_draws(rng, [](StreamRng& r) { EXPECT_TRUE(Rank{2.0}.select(std::vector<Entry>{}, true, 5, r).empty()); }),
              0u);
}

}  // namespace
}  // namespace quorlane::op
