/*
 * Exercises the knapsack problem class in three areas: building from explicit lists or a seeded
 * generator, scoring a bit selection, and solving exactly. Expected results come from hand-worked
 * numbers, from enumerating every selection of small random instances, and from each class's
 * defining relation between weight and profit. Rejected settings are compared by their full
 * message, so both the wording and the order in which settings are checked are fixed here. Random
 * inputs use constant seeds, so a failure repeats on each run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <set>
#include <vector>

#include "internal_failure.hpp"
#include "problems/binary/bits.hpp"
#include "problems/binary/knapsack.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::problems::binary::knapsack_test {
namespace {

using namespace knapsack_class;
// 2^53 is 9007199254740992, the limit up to which a double holds every whole number exactly. The
// cases use it as the largest accepted total and add one for the first rejected total.
constexpr std::uint64_t two_53 = std::uint64_t{1} << 53;

// Builds an instance that the calling test expects to be valid. It uses EXPECT because the ASSERT
// macros return without a value and so can't be used in a function that returns one. The error
// text is read only when the check fails.
Knapsack instance(std::vector<std::uint64_t> w, std::vector<std::uint64_t> p, std::uint64_t c) {
    auto made = Knapsack::create(std::move(w), std::move(p), c);
    EXPECT_TRUE(made) << made.error().message();
    return std::move(*made);
}

TEST(Knapsack, ExplicitInstanceChecks) {
    // Each row breaks one rule at most. The row with two weights of 2^64 - 1 expects their true
    // sum, 36893488147419103230, in the message, which is more than 64 bits can hold, so the total
    // must not wrap.
    struct Case {
        std::vector<std::uint64_t> weights, profits;
        std::uint64_t capacity;
        // Null marks a row that must be accepted; otherwise this is the exact error text.
        const char* message;
    } cases[] = {
        {{1, 2, 3}, {4, 5, 6}, 3, nullptr},
        {{two_53}, {two_53}, two_53, nullptr},
        {{}, {}, 1, "invalid setting `weights`: must have 1 to 2^24 items, got 0"},
        {{1, 2, 3}, {1, 2}, 3, "invalid setting `profits`: must have a profit per item, 3, got 2"},
        {{two_53, 1}, {1, 1}, 3, "invalid setting `weights`: must add up to at most 2^53, got 9007199254740993"},
        {{~0ull, ~0ull}, {1, 1}, 3, "invalid setting `weights`: must add up to at most 2^53, got 36893488147419103230"},
        {{1, 1}, {two_53, 1}, 3, "invalid setting `profits`: must add up to at most 2^53, got 9007199254740993"},
        {{1}, {1}, two_53 + 1, "invalid setting `capacity`: must add up to at most 2^53, got 9007199254740993"},
    };
    for (const Case& c : cases) {
        auto made = Knapsack::create(c.weights, c.profits, c.capacity);
        if (!c.message) {
            EXPECT_TRUE(made) << made.error().message();
        } else {
            // ASSERT stops the test here, because the next line may read an error only if creation
            // failed.
            ASSERT_FALSE(made) << c.message;
            EXPECT_EQ(made.error().message(), c.message);
        }
    }
}

TEST(Knapsack, ValueViolationAndConstraints) {
    // Bit i of a mask selects item i, counting from the lowest bit. Mask 0b0101 takes items 0 and
    // 2: weight 4 + 9 = 13, profit 10 + 30 = 40, and inequality 13 - 15 = -2, so there is no
    // violation.
    const Knapsack k = instance({4, 7, 9, 2}, {10, 20, 30, 1}, 15);
    struct Case {
        std::uint64_t mask;
        // The inequality is weight minus capacity and may be negative, while the violation is the
        // same amount cut off at zero. Mask 0b0110 weighs 16, giving 1 for both, and its value
        // stays at the full profit of 50: overweight selections are not penalised in the value.
        double value, violation, inequality;
    } cases[] = {
        {0b0000, 0, 0, -15},  {0b0011, 30, 0, -4}, {0b0101, 40, 0, -2},
        {0b0110, 50, 1, 1},   {0b1111, 61, 7, 7},  {0b1101, 41, 0, 0},
    };
    for (const Case& c : cases) {
        const BinaryGenome g = from_mask(4, c.mask);
        const Fitness f = k.evaluate(g);
        EXPECT_EQ(f.value, c.value) << c.mask;
        EXPECT_EQ(f.violation, c.violation) << c.mask;
        const ConstraintValues values = k.constraints(g);
        EXPECT_EQ(values.inequalities, std::vector<double>{c.inequality});
        EXPECT_TRUE(values.equalities.empty());
    }
    // A genome of five bits does not match four items, and evaluation must throw rather than
    // ignore the extra bit.
    EXPECT_THROW(k.evaluate(Binary::zeros(5)), InternalFailure);
    EXPECT_EQ(k.name(), "Knapsack");
    EXPECT_FALSE(k.minimize());
    EXPECT_TRUE(k.reference_url());
}

TEST(Knapsack, OptimumEqualsEnumeration) {
    StreamRng rng = StreamRng::seed_from_u64(2024);
    for (int trial = 0; trial < 300; ++trial) {
        // Between 1 and 13 items keeps the enumeration below to at most 2^13 = 8192 selections per
        // trial.
        const std::uint64_t n = 1 + rng.below(13);
        // Every third trial draws from 0 to 5 only, which makes equal weights, equal profits and
        // zeros frequent.
        const std::uint64_t scale = trial % 3 == 0 ? 5 : 60;
        std::vector<std::uint64_t> w(n), p(n);
        for (std::uint64_t i = 0; i < n; ++i) {
            w[i] = rng.below(scale + 1);
            p[i] = rng.below(scale + 1);
        }
        const std::uint64_t total = std::accumulate(w.begin(), w.end(), std::uint64_t{0});
        // The capacity runs from 0 to total + 2, so trials can include one where no item of
        // positive weight fits and one where everything fits with room to spare.
        const std::uint64_t capacity = rng.below(total + 3);
        const Knapsack k = instance(w, p, capacity);
        std::uint64_t best = 0;
        // The shift becomes nonzero at 2^n, which ends the loop after the last subset. With n = 3
        // the masks are 0 to 7, since 8 >> 3 is 1.
        for (std::uint64_t mask = 0; mask >> n == 0; ++mask) {
            std::uint64_t weight = 0, profit = 0;
            for (std::uint64_t i = 0; i < n; ++i) {
                if ((mask >> i) & 1) {
                    weight += w[i];
                    profit += p[i];
                }
            }
            // Mask 0 weighs nothing and so is always feasible, which makes the starting best of 0
            // a valid answer.
            if (weight <= capacity) best = std::max(best, profit);
        }
        const auto optimum = k.optimum();
        ASSERT_TRUE(optimum);
        EXPECT_TRUE(optimum->proven);
        ASSERT_EQ(optimum->solutions.size(), 1u);
        EXPECT_EQ(optimum->value, static_cast<double>(best)) << "trial " << trial;
        // Scoring the returned selection again ties it to the reported value. The selection itself
        // isn't compared with the enumeration, because several selections can share the best
        // profit.
        const Fitness f = k.evaluate(optimum->solutions[0]);
        EXPECT_EQ(f.value, optimum->value);
        EXPECT_EQ(f.violation, 0.0);
    }
}

TEST(Knapsack, OptimumEdgeCases) {
    // Nothing fits: the empty selection.
    const auto none_fit = instance({5, 6, 7}, {1, 2, 3}, 4).optimum();
    ASSERT_TRUE(none_fit);
    EXPECT_EQ(none_fit->value, 0.0);
    EXPECT_EQ(none_fit->solutions[0], Binary::zeros(3));
    // Equal profits: the earlier item wins.
    EXPECT_EQ(instance({1, 1}, {5, 5}, 1).optimum()->solutions[0], from_mask(2, 0b01));
    // Item 0 alone and items 1 and 2 together both weigh 3 and earn 3; the tie must go to the
    // selection with the earlier item.
    EXPECT_EQ(instance({3, 1, 2}, {3, 1, 2}, 3).optimum()->solutions[0], from_mask(3, 0b001));
}

TEST(Knapsack, OptimumTablesAreCapped) {
    // 16 items by 2^24 capacities: exactly 2^28 cells and a row of 2^24 profits.
    const std::vector<std::uint64_t> w(16, std::uint64_t{1} << 20);
    std::vector<std::uint64_t> p(16);
    std::iota(p.begin(), p.end(), 1);
    // Capacities are counted from 0, so 2^24 - 1 gives 2^24 of them. All 16 items weigh 2^24
    // together, one more than fits, so exactly one must be left out: 1 + 2 + ... + 16 = 136, less
    // the cheapest profit of 1, is 135.
    const Knapsack at_limit = instance(w, p, (std::uint64_t{1} << 24) - 1);
    const auto optimum = at_limit.optimum();
    ASSERT_TRUE(optimum);
    EXPECT_EQ(optimum->value, 136.0 - 1.0);  // all but the cheapest item
    // One more unit of capacity gives 16777217 columns and passes the cell limit. The total weight
    // is also 2^24, so limiting the capacity to the total does not shrink the table.
    const auto over = instance(w, p, std::uint64_t{1} << 24).exact_optimum();
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().message(),
              "invalid setting `capacity`: the exact optimum needs a table of 16 items by 16777217 capacities, "
              "more than 2^28 cells");
    // The same refusal appears here as an empty result, while exact_optimum carries the reason.
    EXPECT_FALSE(instance(w, p, std::uint64_t{1} << 24).optimum());
    // Few items but a wide capacity: the row alone would take more than 128 MiB.
    const auto wide = instance({std::uint64_t{1} << 26}, {1}, std::uint64_t{1} << 26).exact_optimum();
    ASSERT_FALSE(wide);
    EXPECT_EQ(wide.error().message(),
              "invalid setting `capacity`: the exact optimum needs a row of 67108865 capacities, more than 2^24");
    // The capacity counts only up to the total weight.
    EXPECT_TRUE(instance({3, 4}, {1, 1}, two_53).optimum());
}

TEST(Knapsack, GeneratorChecks) {
    const KnapsackClassConfig plain = Uncorrelated{};
    // Rows with several bad settings fix the order of the checks: items are reported before range,
    // range before instances, and instances before instance. The values 16777217 and 4294967297
    // are 2^24 + 1 and 2^32 + 1, each the first one above its limit.
    struct Case {
        KnapsackClassConfig kind;
        std::uint64_t items, range, instance, instances;
        const char* message;
    } cases[] = {
        {plain, 10, 100, 1, 1, nullptr},
        {plain, 0, 0, 0, 0, "invalid setting `items`: must be between 1 and 2^24, got 0"},
        {plain, 16777217, 100, 1, 1, "invalid setting `items`: must be between 1 and 2^24, got 16777217"},
        {plain, 10, 0, 0, 0, "invalid setting `range`: must be between 1 and 2^32, got 0"},
        {plain, 10, 4294967297, 1, 1, "invalid setting `range`: must be between 1 and 2^32, got 4294967297"},
        {plain, 10, 100, 1, 0, "invalid setting `instances`: must be between 1 and 2^32, got 0"},
        {plain, 10, 100, 1, 4294967297, "invalid setting `instances`: must be between 1 and 2^32, got 4294967297"},
        {plain, 10, 100, 0, 5, "invalid setting `instance`: must be between 1 and the instances, 5, got 0"},
        {plain, 10, 100, 6, 5, "invalid setting `instance`: must be between 1 and the instances, 5, got 6"},
        {Spanner{0, 10, KnapsackClassName::uncorrelated}, 10, 100, 1, 1,
         "invalid setting `class`: a spanner set has 1 to 2^24 items and multipliers 1 to 2^32"},
        {Spanner{2, 4294967297, KnapsackClassName::uncorrelated}, 10, 100, 1, 1,
         "invalid setting `class`: a spanner set has 1 to 2^24 items and multipliers 1 to 2^32"},
        {Spanner{2, 0, KnapsackClassName::uncorrelated}, 10, 100, 1, 1,
         "invalid setting `class`: a spanner set has 1 to 2^24 items and multipliers 1 to 2^32"},
        {MultipleStronglyCorrelated{1, 1, 0}, 10, 100, 1, 1,
         "invalid setting `class`: mstr(k1, k2, d) needs d of at least 1, and k1 and k2 at most 2^32"},
        {MultipleStronglyCorrelated{4294967297, 1, 3}, 10, 100, 1, 1,
         "invalid setting `class`: mstr(k1, k2, d) needs d of at least 1, and k1 and k2 at most 2^32"},
        {ProfitCeiling{0}, 10, 100, 1, 1, "invalid setting `class`: pceil(d) needs d from 1 to 2^32"},
        {ProfitCeiling{4294967297}, 10, 100, 1, 1, "invalid setting `class`: pceil(d) needs d from 1 to 2^32"},
        {Circle{0, 1}, 10, 100, 1, 1,
         "invalid setting `class`: circle(d) needs d's numerator and denominator from 1 to 2^16"},
        {Circle{2, 65537}, 10, 100, 1, 1,
         "invalid setting `class`: circle(d) needs d's numerator and denominator from 1 to 2^16"},
        {Circle{65536, 65536}, 10, 4294967296, 1, 1, nullptr},
    };
    for (const Case& c : cases) {
        // The last row puts the circle class at its upper limits. With d = 65536/65536 and w = R =
        // 2^32, the product under the root, 65536^2 * w * (4R - w), reaches 3 * 2^96, so
        // generation has to cope with values beyond 64 bits.
        auto made = Knapsack::generate(c.kind, c.items, c.range, c.instance, c.instances, 1);
        if (!c.message) {
            EXPECT_TRUE(made) << made.error().message();
        } else {
            ASSERT_FALSE(made) << c.message;
            EXPECT_EQ(made.error().message(), c.message);
        }
    }
}

// Each generated item against its class's definition, for R = 1000 (L = 100, Q = 2).
TEST(Knapsack, GeneratedInstancesFollowTheirClass) {
    const std::uint64_t r = 1000, l = 100, q = 2;
    struct Case {
        KnapsackClassConfig kind;
        // Tells whether one weight and profit fit the class. The arithmetic is unsigned, so the
        // weakly correlated check switches to a lower bound of 1 when w is at most l: w = 40
        // allows p from 1 to 140.
        std::function<bool(std::uint64_t w, std::uint64_t p)> holds;
    } cases[] = {
        {Uncorrelated{}, [&](auto w, auto p) { return 1 <= w && w <= r && 1 <= p && p <= r; }},
        {WeaklyCorrelated{},
         [&](auto w, auto p) { return 1 <= w && w <= r && p >= (w > l ? w - l : 1) && p <= w + l; }},
        {StronglyCorrelated{}, [&](auto w, auto p) { return 1 <= w && w <= r && p == w + l; }},
        {InverseStronglyCorrelated{}, [&](auto w, auto p) { return 1 <= p && p <= r && w == p + l; }},
        {AlmostStronglyCorrelated{}, [&](auto w, auto p) { return 1 <= w && w <= r && p + q >= w + l && p <= w + l + q; }},
        {SubsetSum{}, [&](auto w, auto p) { return 1 <= w && w <= r && p == w; }},
        {UncorrelatedSimilarWeights{},
         [&](auto w, auto p) { return 100000 <= w && w <= 100100 && 1 <= p && p <= 1000; }},
        {MultipleStronglyCorrelated{300, 200, 6},
         [&](auto w, auto p) { return 1 <= w && w <= r && p == (w % 6 == 0 ? w + 300 : w + 200); }},
        {ProfitCeiling{7}, [&](auto w, auto p) { return 1 <= w && w <= r && p % 7 == 0 && p >= w && p < w + 7; }},
        {Circle{2, 3}, [&](auto w, auto p) {
             // p is the integer square root of floor(4 w (4R - w) / 9).
             const std::uint64_t x = 4 * w * (4 * r - w) / 9;
             // Comparing squares checks the rounded-down root without floating point. For w =
             // 1000, x is 12000000 / 9 = 1333333, and p must be 1154, since 1154^2 = 1331716 and
             // 1155^2 = 1334025.
             return 1 <= w && w <= r && p * p <= x && (p + 1) * (p + 1) > x;
         }},
    };
    for (const Case& c : cases) {
        const auto made = Knapsack::generate(c.kind, 3000, r, 3, 7, 11);
        ASSERT_TRUE(made) << made.error().message();
        std::uint64_t total = 0, distinct_weights = 0;
        std::set<std::uint64_t> seen;
        for (std::size_t i = 0; i < 3000; ++i) {
            const std::uint64_t w = made->weights()[i], p = made->profits()[i];
            ASSERT_TRUE(c.holds(w, p)) << "class " << c.kind.index() << " item " << i << ": " << w << " " << p;
            total += w;
            // insert reports true only for a weight not seen before, so this counts different
            // weights.
            distinct_weights += seen.insert(w).second ? 1 : 0;
        }
        // The similar-weights class has just 101 possible weights, 100000 to 100100, which is why
        // the threshold is as low as 90 for 3000 items.
        EXPECT_GT(distinct_weights, 90u) << c.kind.index();  // drawn, not constant
        // Instance 3 of 7 gets 3 / (7 + 1) of the total weight. Multiplying before dividing
        // matters, as 3 / 8 alone would be 0 in integers.
        EXPECT_EQ(made->capacity(), total * 3 / 8) << c.kind.index();
    }
}

TEST(Knapsack, SpannerItemsAreMultiplesOfTheirSet) {
    for (KnapsackClassName distribution : {KnapsackClassName::uncorrelated, KnapsackClassName::weakly_correlated,
                                           KnapsackClassName::strongly_correlated}) {
        const auto made = Knapsack::generate(Spanner{4, 10, distribution}, 2000, 1000, 1, 1, 5);
        ASSERT_TRUE(made);
        // Every item is a multiple a (1 to m) of one of v pairs, so its direction p / w is
        // one of at most v fractions.
        std::set<std::pair<std::uint64_t, std::uint64_t>> directions;
        for (std::size_t i = 0; i < 2000; ++i) {
            const std::uint64_t w = made->weights()[i], p = made->profits()[i];
            // Dividing by the greatest common divisor gives multiples of one pair the same key:
            // (6, 4) and (9, 6) both become (3, 2).
            const std::uint64_t g = std::gcd(w, p);
            directions.insert({w / g, p / g});
            // The bound is the largest multiplier, 10, times 2R / 10 rounded up: 10 * 200 = 2000.
            EXPECT_LE(w, 10 * ((2 * 1000 + 9) / 10));
        }
        // The upper bound is not an equality because two of the four pairs may share a direction.
        // The lower bound shows that the items don't all come from a single one.
        EXPECT_LE(directions.size(), 4u);
        EXPECT_GE(directions.size(), 2u);
    }
}

TEST(Knapsack, GenerationIsSeededAndSeriesShareItems) {
    const KnapsackClassConfig kind = WeaklyCorrelated{};
    // Instances 1 and 3 of the same series of 4 must have identical items and differ in capacity
    // alone, at 1/5 and 3/5 of the total weight. Changing the seed must change the weights.
    const auto first = Knapsack::generate(kind, 200, 5000, 1, 4, 9);
    const auto third = Knapsack::generate(kind, 200, 5000, 3, 4, 9);
    const auto other_seed = Knapsack::generate(kind, 200, 5000, 1, 4, 10);
    ASSERT_TRUE(first && third && other_seed);
    EXPECT_EQ(first->weights(), third->weights());
    EXPECT_EQ(first->profits(), third->profits());
    const std::uint64_t total = std::accumulate(first->weights().begin(), first->weights().end(), std::uint64_t{0});
    EXPECT_EQ(first->capacity(), total / 5);
    EXPECT_EQ(third->capacity(), total * 3 / 5);
    EXPECT_NE(first->weights(), other_seed->weights());
    // The first item's weight is the first draw of child stream 4: 1 + below(R).
    StreamRng rng = StreamRng::seed_from_u64(9).child_stream(4);
    EXPECT_EQ(first->weights()[0], 1 + rng.below(5000));
    // instance = instances = 1 takes half the total weight.
    const auto half = Knapsack::generate(kind, 200, 5000, 1, 1, 9);
    EXPECT_EQ(half->capacity(), total / 2);
    // uncorrelated_similar_weights ignores the range.
    const auto similar = Knapsack::generate(UncorrelatedSimilarWeights{}, 50, 1, 1, 1, 9);
    ASSERT_TRUE(similar);
    for (std::uint64_t w : similar->weights()) EXPECT_GE(w, 100000u);
}

}  // namespace
}  // namespace quorlane::problems::binary
