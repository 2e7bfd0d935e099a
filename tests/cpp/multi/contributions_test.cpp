/*
 * Checks exclusive hypervolume contributions, the volume lost when one point leaves a set, from
 * the two-dimensional sweep up to six objectives. Hand-worked tables come first and fix the
 * treatment of ties, infinities and points outside the reference. Seeded random sets are then
 * measured against inclusion-exclusion, and the precomputed states for K = 2 and K = 3 against the
 * free function. Doubles are compared exactly except against inclusion-exclusion, whose
 * alternating sum rounds differently.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "config/enums.hpp"
#include "multi/brute_force.hpp"
#include "multi/indicator/contributions.hpp"

namespace quorlane::multi::indicator::contributions_test {
namespace {

using config::Objective;
constexpr auto Min = Objective::Minimize;
constexpr auto Max = Objective::Maximize;
constexpr double inf = std::numeric_limits<double>::infinity();

template <std::size_t K>
std::array<Objective, K> minimised() {
    std::array<Objective, K> s;
    s.fill(Min);
    return s;
}

TEST(Contributions, TwoDimensionalGroups) {
    // Pairs must arrive sorted, because contributions_2d is called on them directly, while the
    // reference bounds both axes from above.
    struct Case {
        std::vector<Pair> pairs;  // sorted by first value, ties by second
        Pair reference;
        std::vector<double> out;
        const char* why;
    };
    // In the first case the box of (1, 2) has area 3 * 2 = 6. The boxes of (2, 3) and (3, 1) cover
    // 2 + 2 - 1 = 3 of it, which leaves 3. The point (3, 1) keeps 1 * (2 - 1) = 1, and (2, 3) lies
    // wholly inside the leader's box.
    const Case cases[] = {
        {{{1, 2}, {2, 3}, {3, 1}}, {4, 4}, {3, 0, 1}, "a dominated member inside the leader's group"},
        {{{1, 2}, {2, 2}}, {inf, 4}, {2, 0}, "inf - inf replaced by the stepwise sum"},
        {{{0, 0.5}, {0.5, 0}}, {1, 1}, {0.25, 0.25}, "the shared square belongs to neither"},
        {{{0.5, 0.5}, {0.5, 0.5}}, {1, 1}, {0, 0}, "two identical points"},
        {{{0.5, 0.5}}, {1, 1}, {0.25}, "a single point: its whole box"},
        {{}, {1, 1}, {}, "no pairs"},
    };
    for (const auto& c : cases) {
        // The extra last slot holds -7, a value no area can take, so a write past the pairs shows
        // up in the check below.
        std::vector<double> out(c.pairs.size() + 1, -7.0);
        contributions_2d(c.pairs, c.reference, out);
        EXPECT_EQ(std::vector<double>(out.begin(), out.end() - 1), c.out) << c.why;
        EXPECT_EQ(out.back(), -7.0) << "a slot past the pairs was written: " << c.why;
    }
}

TEST(Contributions, StepwiseAreaIsNeverNan) {
    // The first member is the leader. Its steps have heights 2, 1 and 0.5 and width 1 each, so the
    // area is 3.5; (5, 2) starts past the edge at 4.
    const std::vector<Pair> group{{1, 2}, {2, 3}, {3, 2.5}, {5, 2}};
    // Members at or beyond the right edge are ignored; the rest cut steps off the top.
    EXPECT_EQ(exclusive_area_stepwise(group, 4, 4), (4 - 2) * (2 - 1) + (3 - 2) * (3 - 2) + (2.5 - 2) * (4 - 3));
    // One unbounded side gives an infinite area, not NaN, as no infinity is subtracted from
    // another.
    EXPECT_EQ(exclusive_area_stepwise(std::vector<Pair>{{0, 0}}, inf, 1), inf);
}

TEST(Contributions, WorkedCases) {
    struct Case {
        std::vector<Point<2>> front;
        Point<2> reference;
        std::array<Objective, 2> senses;
        std::vector<double> contributions;
        const char* why;
    };
    // Unlike the table for contributions_2d, these fronts may be unsorted, and each result stands
    // at its point's own position. With senses (Min, Max) and reference (1, 0), the point (0.5,
    // 0.5) spans (1 - 0.5) * (0.5 - 0) = 0.25.
    const Case cases[] = {
        {{{2, 3}, {1, 2}, {3, 1}}, {4, 4}, {Min, Min}, {0, 3, 1}, "front order kept"},
        {{{5, 5}, {4, 0}}, {4, 4}, {Min, Min}, {0, 0}, "no point strictly better than the reference"},
        {{{0.5, 0.5}}, {1, 0}, {Min, Max}, {0.25}, "a maximised objective"},
        {{{1, 1}, {1, 1}, {2, 0}}, {3, 3}, {Min, Min}, {0, 0, 1}, "identical points both get 0"},
        {{{0, 0.5}, {0.5, 0}}, {1, 1}, {Min, Min}, {0.25, 0.25}, "the shared square belongs to neither"},
        {{{1, 3}, {0, 1}}, {3, 3}, {Min, Min}, {0, 6}, "a point on the reference boundary gets 0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hypervolume_contributions<2>(c.front, c.reference, c.senses), c.contributions) << c.why;
}

TEST(Contributions, OneValue) {
    // The final argument 1 limits the computation to the first value: with the second value and
    // its reference 5 counted too, the results would be five times larger.
    const std::vector<Point<2>> points{{3, 0}, {1, 0}}, equal{{1, 0}, {1, 0}}, infinite{{inf, 0}, {inf, 0}};
    // The smallest value owns the stretch up to the next one, 3 - 1 = 2, and the other point owns
    // nothing.
    EXPECT_EQ(exclusive_contributions<2>(points, {5, 5}, 1), (std::vector<double>{0, 2}));
    EXPECT_EQ(exclusive_contributions<2>(equal, {5, 5}, 1), (std::vector<double>{0, 0}));
    // Subtracting the two infinite values would give NaN, so this case needs its own answer of 0.
    EXPECT_EQ(exclusive_contributions<2>(infinite, {inf, 5}, 1), (std::vector<double>{0, 0})) << "not NaN";
    // With no second point the stretch runs to the reference: 5 - 1 = 4.
    EXPECT_EQ(exclusive_contributions<2>(std::vector<Point<2>>{{1, 0}}, {5, 5}, 1), (std::vector<double>{4}));
}

TEST(Contributions, EqualLastValuesShareTheNextSlab) {
    // Two points equal in the third value: slabs of height 0 add nothing.
    const std::vector<Point<3>> points{{0, 0.5, 0.5}, {0.5, 0, 0.5}};
    // In the first two values each point owns a 0.5 * 0.5 square; the depth 1 - 0.5 makes it
    // 0.125. The fourth objective below halves it again to 0.0625.
    EXPECT_EQ(hypervolume_contributions<3>(points, {1, 1, 1}, minimised<3>()), (std::vector<double>{0.125, 0.125}));
    const std::vector<Point<4>> four{{0, 0.5, 0.5, 0.5}, {0.5, 0, 0.5, 0.5}};
    EXPECT_EQ(hypervolume_contributions<4>(four, {1, 1, 1, 1}, minimised<4>()),
              (std::vector<double>{0.0625, 0.0625}));
}

// Each contribution against HV(S) - HV(S without p), both by inclusion-exclusion, on
// seeded sets with ties and dominated points.
template <std::size_t K>
void check_against_removal(std::uint64_t seed, std::size_t max_n) {
    std::mt19937_64 rng(seed);
    for (int round = 0; round < 25; ++round) {
        // A set has at least one point. When it has exactly one, the set without it is empty and
        // has volume 0, so the expected contribution is the whole box.
        const std::size_t n = 1 + rng() % max_n;
        // Odd rounds draw multiples of 1/4 to force ties and duplicates; even rounds draw
        // continuous values.
        auto points = testing::random_points<K>(rng, n, round % 2 ? 4 : 0);
        Point<K> ref;
        // Every third round lowers the reference to 0.9, so that continuous points can fall
        // outside it and must contribute 0.
        ref.fill(round % 3 ? 1.0 : 0.9);
        const auto c = hypervolume_contributions<K>(points, ref, minimised<K>());
        const long double all = testing::inclusion_exclusion<K>(points, ref);
        for (std::size_t i = 0; i < n; ++i) {
            auto without = points;
            without.erase(without.begin() + static_cast<std::ptrdiff_t>(i));
            const double expected = static_cast<double>(all - testing::inclusion_exclusion<K>(without, ref));
            // The signed terms of inclusion-exclusion cancel with rounding error, hence a
            // tolerance instead of equality.
            EXPECT_NEAR(c[i], expected, 1e-12) << "K = " << K << ", round " << round << ", point " << i;
        }
    }
}

TEST(Contributions, AgreeWithTheVolumeLostOnRemoval) {
    // Each check visits up to 2^n subsets once for the full set and again for each removed point,
    // so the size limits stay small.
    check_against_removal<2>(51, 12);
    check_against_removal<3>(52, 11);
    check_against_removal<4>(53, 10);
    check_against_removal<5>(54, 9);
    check_against_removal<6>(55, 8);
}

// The K = 3 state gives the free function's contributions, also after removals.
TEST(Contributions, ThreeDimensionalStateMatchesAndSurvivesRemovals) {
    std::mt19937_64 rng(61);
    for (int round = 0; round < 20; ++round) {
        auto points = testing::random_points<3>(rng, 2 + rng() % 20, round % 2 ? 5 : 0);
        if (round % 4 == 0) points.push_back({11, 0, 0});  // not below the reference
        // Random values stay below 1, so the point added with first value 11 is the one that fails
        // to lie below this reference.
        const Point<3> ref{1.05, 1.05, 1.05};
        auto state = sms_emoa::contributions<3>(points, ref);
        ASSERT_EQ(state.result.size(), points.size());
        auto alive = points;
        std::vector<std::size_t> alive_index(points.size());
        // alive and alive_index run in parallel: alive[j] is the point that had index
        // alive_index[j] in the full set, which is how the state numbers its results.
        for (std::size_t i = 0; i < points.size(); ++i) alive_index[i] = i;
        while (!alive.empty()) {
            const auto& got = hypervolume_contributions_3d(state);
            const auto filtered = hypervolume_contributions<3>(alive, ref, minimised<3>());
            for (std::size_t j = 0; j < alive.size(); ++j) {
                EXPECT_EQ(got[alive_index[j]], filtered[j]) << "round " << round;
            }
            // The survival step deletes a removed member's index from kept.
            const std::size_t at = rng() % alive.size();
            // Erasing by value keeps the order of the remaining indices, and does nothing if the
            // drawn index is not in kept.
            std::erase(state.kept, alive_index[at]);
            // Both lists must lose the same position, or later comparisons would pair a point with
            // another point's result.
            alive.erase(alive.begin() + static_cast<std::ptrdiff_t>(at));
            alive_index.erase(alive_index.begin() + static_cast<std::ptrdiff_t>(at));
        }
    }
}

TEST(Contributions, TwoDimensionalStateIsSortedPairs) {
    const std::vector<Point<2>> points{{0.5, 0.1}, {2, 0}, {0.1, 0.5}, {0.1, 0.2}};
    const auto state = sms_emoa::contributions<2>(points, {1, 1});
    // Index 1 is dropped because its first value 2 exceeds the reference 1. Indices 3 and 2 tie at
    // 0.1 and are ordered by their second values, 0.2 before 0.5.
    EXPECT_EQ(state.kept, (std::vector<std::uint64_t>{3, 2, 0}));
    EXPECT_EQ(state.sorted_pairs, (std::vector<Pair>{{0.1, 0.2}, {0.1, 0.5}, {0.5, 0.1}}));
    EXPECT_EQ(state.buffer.size(), 3u);
    // The result has a slot for each input point, also the dropped one, while the buffer has one
    // per kept pair.
    EXPECT_EQ(state.result, std::vector<double>(4, 0.0));
    std::vector<double> out(3);
    contributions_2d(state.sorted_pairs, {1, 1}, out);
    const auto direct = hypervolume_contributions<2>(points, {1, 1}, minimised<2>());
    // Slot j of the sorted sweep belongs to original point kept[j].
    for (std::size_t j = 0; j < 3; ++j) EXPECT_EQ(out[j], direct[state.kept[j]]);
}

// Padding with objectives equal for every point (slices of height 1) changes no
// contribution.
TEST(Contributions, EveryKCopyAgreesOnPaddedPoints) {
    std::mt19937_64 rng(71);
    for (int round = 0; round < 15; ++round) {
        const auto base = testing::random_points<2>(rng, 1 + rng() % 10, round % 2 ? 4 : 0);
        const auto c2 = hypervolume_contributions<2>(base, {1, 0}, std::array{Min, Max});
        std::vector<Point<5>> padded;
        // A padded value 0 against reference 1 multiplies each area by exactly 1, so the results
        // can be compared without a tolerance.
        for (const auto& p : base) padded.push_back({p[0], p[1], 0.0, 0.0, 0.0});
        const auto c5 = hypervolume_contributions<5>(padded, {1, 0, 1, 1, 1}, std::array{Min, Max, Min, Min, Min});
        EXPECT_EQ(c5, c2);
    }
}

}  // namespace
}  // namespace quorlane::multi::indicator
