/*
 * Checks the hypervolume, the volume between a set of points and a reference point that at least
 * one point dominates. Small cases are compared with values worked out by hand, random ones with
 * inclusion-exclusion, and sets too large for that with the slicing recursion. The fast method
 * takes the raw points with a direction per objective, while the recursion gets no directions, so
 * the comparisons first pass the points through the shared filter. Further tests change the input
 * in ways that must not change the volume: negation, padding, row order, duplicates and signed
 * zeros. Generators are seeded, so a failing round can be repeated.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "config/enums.hpp"
#include "multi/brute_force.hpp"
#include "multi/indicator/hypervolume.hpp"

namespace quorlane::multi::indicator::hypervolume_test {
namespace {

using config::Objective;
constexpr auto Min = Objective::Minimize;
constexpr auto Max = Objective::Maximize;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

template <std::size_t K>
std::array<Objective, K> minimised() {
    std::array<Objective, K> s;
    s.fill(Min);
    return s;
}

TEST(Hypervolume, WorkedCases) {
    struct Case {
        std::vector<Point<2>> front;
        Point<2> reference;
        std::array<Objective, 2> senses;
        double volume;
        const char* why;
    };
    // In "two steps" each box has area 0.5 and they overlap in 0.25, which gives 0.75. In the
    // duplicates case the areas are 0.25 and 0.75 * 0.25 = 0.1875 with an overlap of 0.125, which
    // gives 0.3125.
    const Case cases[] = {
        {{{0.5, 0.5}}, {1, 1}, {Min, Min}, 0.25, "one point"},
        {{{0.5, 0}, {0, 0.5}}, {1, 1}, {Min, Min}, 0.75, "two steps"},
        {{{0.5, 0}, {0, 0.5}, {1, 0}}, {1, 1}, {Min, Min}, 0.75, "a point on the reference is left out"},
        {{{0.5, 0.5}}, {1, 0}, {Min, Max}, 0.25, "a maximised objective against a reference of 0"},
        {{{1, 1}}, {0, 0}, {Max, Max}, 1.0, "both maximised"},
        {{{1, 1}}, {0, 0}, {Min, Min}, 0.0, "the same point minimised lies beyond the reference"},
        {{}, {1, 1}, {Min, Min}, 0.0, "empty front"},
        {{{0.5, 0.5}}, {nan, 1}, {Min, Min}, 0.0, "a NaN reference lets no point pass"},
        {{{0.5, nan}, {0.5, 0.5}}, {1, 1}, {Min, Min}, 0.25, "a point with a NaN is left out"},
        {{{0.5, 0.5}, {0.5, 0.5}, {0.25, 0.75}}, {1, 1}, {Min, Min}, 0.3125, "duplicates count once"},
        {{{0.5, 0.5}}, {inf, 1}, {Min, Min}, inf, "an infinite reference"},
    };
    // Exact equality works because the finite coordinates are small binary fractions, whose
    // products and sums a double holds without rounding.
    for (const auto& c : cases) EXPECT_EQ(hypervolume<2>(c.front, c.reference, c.senses), c.volume) << c.why;

    const std::vector<Point<3>> one{{0, 0, 0}};
    EXPECT_EQ(hypervolume<3>(one, {1, 1, 1}, minimised<3>()), 1.0);
    // Both lists hold the same two points in opposite order, tied in the third objective. The area
    // over the first two is 0.75 and the height 1 - 0.25 = 0.75.
    const std::vector<Point<3>> a{{0.5, 0, 0.25}, {0, 0.5, 0.25}}, b{{0, 0.5, 0.25}, {0.5, 0, 0.25}};
    EXPECT_EQ(hypervolume<3>(a, {1, 1, 1}, minimised<3>()), 0.75 * 0.75);
    EXPECT_EQ(hypervolume<3>(b, {1, 1, 1}, minimised<3>()), 0.75 * 0.75) << "equal third values in either order";
}

// The K unit vectors against 2 in every objective: the union of K boxes of volume
// 2^(K-1) whose pairwise intersections are the unit cube... together 2^K - 1.
template <std::size_t K>
void check_unit_vectors() {
    std::vector<Point<K>> points(K);
    // The points start out as all zeros, so setting the diagonal makes point i the i-th unit
    // vector.
    for (std::size_t i = 0; i < K; ++i) points[i][i] = 1.0;
    Point<K> ref;
    ref.fill(2.0);
    // Within the cube of side 2, a place is left uncovered only if all its coordinates are below
    // 1, and that region is the unit cube. For K = 3 this gives 8 - 1 = 7.
    EXPECT_EQ(hypervolume<K>(points, ref, minimised<K>()), double((1u << K) - 1)) << "K = " << K;
    EXPECT_EQ(hypervolume_slicing<K>(points, K, ref), double((1u << K) - 1)) << "K = " << K;
}

TEST(Hypervolume, UnitVectorsGiveTwoToTheKMinusOne) {
    check_unit_vectors<2>();
    check_unit_vectors<3>();
    check_unit_vectors<4>();
    check_unit_vectors<5>();
    check_unit_vectors<6>();
}

// Both the fast method and the slicing recursion against inclusion-exclusion on small
// seeded sets, with ties (a coarse grid) and without; the reference sometimes cuts
// points off.
template <std::size_t K>
void check_against_inclusion_exclusion(std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    for (int round = 0; round < 40; ++round) {
        // Between 0 and 12 points, so the empty set occurs too and inclusion-exclusion has at most
        // 2^12 = 4096 subsets to consider.
        const std::size_t n = rng() % 13;
        auto points = testing::random_points<K>(rng, n, round % 2 ? 4 : 0);
        Point<K> ref;
        // Rounds divisible by three use 0.8. Since the kind of points alternates every second
        // round, each kind meets both references within six rounds.
        for (auto& r : ref) r = round % 3 ? 1.0 : 0.8;
        const long double expected = testing::inclusion_exclusion<K>(points, ref);
        const double fast = hypervolume<K>(points, ref, minimised<K>());
        // The recursion takes neither directions nor raw input here, so it works on the points
        // that the filter returned for the same reference.
        auto kept = hypervolume_points<K>(points, ref, minimised<K>());
        const double sliced = hypervolume_slicing<K>(kept, K, ref);
        // Relative for volumes above 1 and absolute below, so that an expected volume of 0 still
        // leaves room for rounding.
        const double tolerance = 1e-12 * std::max<long double>(1.0L, expected);
        EXPECT_NEAR(fast, static_cast<double>(expected), tolerance) << "K = " << K << ", round " << round;
        EXPECT_NEAR(sliced, static_cast<double>(expected), tolerance) << "K = " << K << ", round " << round;
    }
}

TEST(Hypervolume, AgreesWithInclusionExclusion) {
    check_against_inclusion_exclusion<2>(21);
    check_against_inclusion_exclusion<3>(22);
    check_against_inclusion_exclusion<4>(23);
    check_against_inclusion_exclusion<5>(24);
    check_against_inclusion_exclusion<6>(25);
}

// The fast method for four to six objectives against the slicing recursion on sets
// too large for inclusion-exclusion: fronts on the sphere and random clouds.
template <std::size_t K>
void check_against_slicing(std::uint64_t seed, std::size_t n) {
    std::mt19937_64 rng(seed);
    for (int round = 0; round < 6; ++round) {
        // Even rounds use three times as many random points as odd rounds have points on the
        // sphere.
        auto points = round % 2 ? testing::sphere_points<K>(rng, n) : testing::random_points<K>(rng, 3 * n);
        Point<K> ref;
        ref.fill(1.1);
        const double fast = hypervolume<K>(points, ref, minimised<K>());
        auto kept = hypervolume_points<K>(points, ref, minimised<K>());
        const double sliced = hypervolume_slicing<K>(kept, K, ref);
        // Purely relative, so the check needs a sliced volume above 0: for a volume of 0 it would
        // demand exact equality.
        EXPECT_NEAR(fast, sliced, 1e-12 * sliced) << "K = " << K << ", round " << round;
    }
}

TEST(Hypervolume, FastMethodAgreesWithSlicing) {
    // The sizes fall as K grows because the recursion gets expensive. Even the smallest random
    // set, 3 * 12 = 36 points, would mean 2^36 subsets for inclusion-exclusion.
    check_against_slicing<4>(31, 60);
    check_against_slicing<5>(32, 25);
    check_against_slicing<6>(33, 12);
}

// Maximised objectives equal minimised ones with their values negated; padding with
// an objective where every point sits at 0 against a reference of 1 changes nothing;
// the order of the rows changes nothing.
TEST(Hypervolume, OrientationPaddingAndRowOrder) {
    std::mt19937_64 rng(41);
    for (int round = 0; round < 20; ++round) {
        const auto base = testing::random_points<2>(rng, rng() % 15, round % 2 ? 5 : 0);
        const Point<2> ref{0.9, 1.0};
        const double volume = hypervolume<2>(base, ref, minimised<2>());

        std::vector<Point<2>> negated;
        for (const auto& p : base) negated.push_back({p[0], -p[1]});
        // Negating a double is exact, so flipping the second values together with their reference
        // and direction must give the same bits, not just a close value.
        EXPECT_EQ(hypervolume<2>(negated, {0.9, -1.0}, std::array{Min, Max}), volume);

        // The tag's type carries K, because a lambda argument could not be used as a template
        // argument by its value.
        auto check_padded = [&](auto tag) {
            constexpr std::size_t K = decltype(tag)::value;
            std::vector<Point<K>> padded;
            for (const auto& p : base) {
                // The objectives in between stay 0 against a reference of 1, a side of length 1
                // that leaves the product alone. The two real objectives go first and last, so
                // both ends of the value order are used.
                Point<K> q{};
                q[0] = p[0];
                q[K - 1] = p[1];
                padded.push_back(q);
            }
            Point<K> r;
            r.fill(1.0);
            r[0] = ref[0];
            r[K - 1] = ref[1];
            // A small tolerance instead of equality, as methods for different K may add the same
            // volume in a different order and round differently.
            EXPECT_NEAR(hypervolume<K>(padded, r, minimised<K>()), volume, 1e-15) << "K = " << K;
        };
        check_padded(std::integral_constant<std::size_t, 3>{});
        check_padded(std::integral_constant<std::size_t, 4>{});
        check_padded(std::integral_constant<std::size_t, 5>{});
        check_padded(std::integral_constant<std::size_t, 6>{});

        auto shuffled = base;
        std::shuffle(shuffled.begin(), shuffled.end(), rng);
        EXPECT_EQ(hypervolume<2>(shuffled, ref, minimised<2>()), volume);
    }
}

// The fast method sorts and filters its own copy: shuffled rows, duplicated rows and
// -0 in place of 0 give the same bits.
TEST(Hypervolume, FastMethodIgnoresRowOrderAndDuplicates) {
    std::mt19937_64 rng(43);
    for (int round = 0; round < 10; ++round) {
        auto points = round % 2 ? testing::sphere_points<5>(rng, 40) : testing::random_points<5>(rng, 80, 4);
        const Point<5> ref{1, 1, 1, 1, 1.5};
        const double volume = hypervolume<5>(points, ref, minimised<5>());
        auto changed = points;
        // Inserts from the untouched original, so growing the copy cannot invalidate the source
        // iterators. Both generators are asked for at least 40 points, so the first ten exist.
        changed.insert(changed.end(), points.begin(), points.begin() + 10);
        for (auto& p : changed)
            for (auto& v : p)
                if (v == 0) v = -0.0;
        // Shuffling last spreads the ten duplicates among the other rows instead of leaving them
        // together at the end.
        std::shuffle(changed.begin(), changed.end(), rng);
        EXPECT_EQ(hypervolume<5>(changed, ref, minimised<5>()), volume) << "round " << round;
    }
}

TEST(Hypervolume, InfiniteSidesGiveAnInfiniteVolumeForEveryK) {
    const std::vector<Point<4>> four{{0.5, 0.5, 0.5, 0.5}, {0.25, 0.75, 0.5, 0.5}};
    EXPECT_EQ(hypervolume<4>(four, {1, inf, 1, 1}, minimised<4>()), inf);
    // Here the infinite side comes from a point at -inf and not from the reference. Its other
    // sides are 0.5, so the product is inf and not the NaN that a side of 0 would give.
    const std::vector<Point<5>> five{{0.5, 0.5, 0.5, 0.5, -inf}, {0.25, 0.75, 0.5, 0.5, 0.5}};
    EXPECT_EQ(hypervolume<5>(five, {1, 1, 1, 1, 1}, minimised<5>()), inf);
    const std::vector<Point<2>> two{{0.5, 0.5}, {0.25, 0.75}};
    EXPECT_EQ(hypervolume<2>(two, {1, inf}, minimised<2>()), inf);
}

TEST(Hypervolume, SlicingLowDimensions) {
    std::vector<Point<3>> points{{0.5, 0.2, 0.1}, {0.25, nan, 0.3}};
    EXPECT_EQ(hypervolume_slicing<3>(points, 0, {1, 1, 1}), 0.0);
    // With one objective the volume is a length: the gaps are 1 - 0.5 = 0.5 and 1 - 0.25 = 0.75.
    // The NaN sits in the second value, which does not count here.
    EXPECT_EQ(hypervolume_slicing<3>(points, 1, {1, 1, 1}), 0.75) << "the largest gap in the first value";
    std::vector<Point<3>> kept{{0.5, 0.25, 0.1}, {0.25, 0.5, 0.3}};
    // Only the first two values count. The first box has area 0.5 * 0.75 = 0.375, and the second
    // adds 0.375 less the overlap of 0.25, which is 0.125.
    EXPECT_EQ(hypervolume_slicing<3>(kept, 2, {1, 1, 1}), 0.375 + 0.125);
}

}  // namespace
}  // namespace quorlane::multi::indicator
