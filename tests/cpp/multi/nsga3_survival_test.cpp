// NSGA-III's survival pieces on hand-worked cases: the fill order of infeasible
// members, orientation, the ideal, worst and extreme points, the plane solver and the
// nadir point, association (against a brute-force nearest line), niching and its draws,
// and whole selections with the draws they make, counted by stream position.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "config/enums.hpp"
#include "multi/nsga3/survival.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::multi::nsga3::nsga3_survival_test {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
using config::Objective;

MultiFitness<2> pt(double a, double b, double violation = 0) { return {{a, b}, violation}; }

std::array<Objective, 2> minimise2() { return {Objective::Minimize, Objective::Minimize}; }

// 32-bit words taken from the stream since `before`.
std::uint64_t words_since(const StreamRng& before, const StreamRng& after) {
    return static_cast<std::uint64_t>(after.word_position() - before.word_position());
}

TEST(Nsga3Split, FeasibilityAndFillOrder) {
    // Members 2 (never evaluated), 7 (violation 3), 9 (0.5) and 12 (3) are infeasible.
    std::vector<MultiFitness<2>> points(13, pt(1, 1));
    points[2] = MultiFitness<2>::invalid();
    points[7] = pt(1, 1, 3.0);
    points[9] = pt(1, 1, 0.5);
    points[12] = pt(1, 1, 3.0);
    points[4] = pt(1, 1, -0.0);  // -0 is no violation
    const Positions infeasible = infeasible_indices<2>(points);
    EXPECT_EQ(infeasible, (Positions{2, 7, 9, 12}));
    EXPECT_EQ(feasible_indices<2>(points), (Positions{0, 1, 3, 4, 5, 6, 8, 10, 11}));

    struct Case {
        std::vector<std::uint64_t> keys;  // per infeasible entry
        Positions order;
    } cases[] = {
        {{0, 5, 9, 7}, {9, 7, 12, 2}},  // 7's key below 12's
        {{0, 8, 9, 7}, {9, 12, 7, 2}},  // 12's key below 7's
        {{0, 7, 0, 7}, {9, 7, 12, 2}},  // equal keys keep the list order
    };
    for (const Case& c : cases) EXPECT_EQ(fill_order<2>(points, infeasible, c.keys), c.order);

    // The smallest positive violation is infeasible; an infinite violation ties with an
    // invalid evaluation and only the keys order them.
    const std::vector<MultiFitness<2>> edge = {pt(0, 0, 5e-324), pt(0, 0, inf), MultiFitness<2>::invalid()};
    EXPECT_TRUE(feasible_indices<2>(edge).empty());
    const std::vector<std::uint64_t> keys = {3, 9, 4};
    EXPECT_EQ(fill_order<2>(edge, Positions{0, 1, 2}, keys), (Positions{0, 2, 1}));
}

TEST(Nsga3Split, OrientationNegatesMaximisedObjectives) {
    const std::array<Objective, 3> senses = {Objective::Minimize, Objective::Maximize, Objective::Minimize};
    const std::vector<MultiFitness<3>> points = {{{1.5, 2.0, -3.0}, 0}, {{0.0, 0.0, 1.0}, 0}, {{1.0, inf, 1.0}, 0}};
    const auto oriented = oriented_objectives<3>(points, Senses<3>(senses));
    EXPECT_EQ(oriented[0], (Point<3>{1.5, -2.0, -3.0}));
    EXPECT_TRUE(std::signbit(oriented[1][1])) << "a maximised 0 becomes -0";
    EXPECT_FALSE(std::signbit(oriented[1][0]));
    EXPECT_EQ(oriented[2][1], -inf);
    const Positions at = {2, 0};
    const auto picked = oriented_objectives_at<3>(at, points, Senses<3>(senses));
    EXPECT_EQ(picked[0], oriented[2]);
    EXPECT_EQ(picked[1], oriented[0]);
    const auto gathered = gather_evaluations<3>(at, points);
    EXPECT_EQ(gathered[1].values, points[0].values);
}

TEST(Nsga3Normalisation, ExtremesAndNadirOfTheWorkedExample) {
    ReferencePoints<2> ref;
    const std::vector<Point<2>> points = {{0, 1}, {1, 0}, {0.5, 0.5}, {2, 2}};
    const Positions front = {0, 1, 2};
    update_ideal_and_extremes<2>(ref, points, front);
    EXPECT_EQ(ref.ideal, (Point<2>{0, 0}));
    EXPECT_EQ(ref.worst, (Point<2>{2, 2}));
    ASSERT_TRUE(ref.extremes);
    EXPECT_EQ((*ref.extremes)[0], (Point<2>{1, 0}));
    EXPECT_EQ((*ref.extremes)[1], (Point<2>{0, 1}));
    EXPECT_EQ(nadir<2>(ref, points, front), (Point<2>{1, 1}));

    // A later front of the single point (1, 0) ties with the kept extreme and keeps it.
    const std::vector<Point<2>> later = {{1, 0}};
    update_ideal_and_extremes<2>(ref, later, Positions{0});
    EXPECT_EQ((*ref.extremes)[0], (Point<2>{1, 0}));
    EXPECT_EQ((*ref.extremes)[1], (Point<2>{0, 1}));
}

TEST(Nsga3Normalisation, DegenerateExtremesFallBackToTheWorstPoints) {
    // One first-front point at the ideal: no plane, the front's worst is the ideal
    // itself, and each objective takes the worst value of all points.
    ReferencePoints<2> ref;
    const std::vector<Point<2>> points = {{0, 0}, {1, 3}, {2, 1}};
    update_ideal_and_extremes<2>(ref, points, Positions{0});
    EXPECT_EQ((*ref.extremes)[0], (Point<2>{0, 0}));
    EXPECT_EQ((*ref.extremes)[1], (Point<2>{0, 0}));
    EXPECT_EQ(nadir<2>(ref, points, Positions{0}), (Point<2>{2, 3}));

    // NaN components change neither the ideal nor the worst point.
    ReferencePoints<2> with_nan;
    const std::vector<Point<2>> odd = {{nan, 1}, {2, nan}};
    update_ideal_and_extremes<2>(with_nan, odd, Positions{0, 1});
    EXPECT_EQ(with_nan.ideal, (Point<2>{2, 1}));
    EXPECT_EQ(with_nan.worst, (Point<2>{2, 1}));
}

TEST(Nsga3Normalisation, PlaneThroughTheTranslatedExtremes) {
    struct Case {
        const char* why;
        std::array<Point<2>, 2> rows;
        std::optional<Point<2>> b;
        bool negative_zero_second = false;
    } cases[] = {
        {"axis intercepts 2 and 4", {{{2, 0}, {0, 4}}}, Point<2>{0.5, 0.25}},
        {"collinear with the ideal point", {{{1, 1}, {2, 2}}}, std::nullopt},
        {"a negative intercept", {{{1, 0}, {2, 1}}}, Point<2>{1, -1}},
        {"equal pivots: the last row is taken", {{{1, 0}, {1, 3}}}, Point<2>{1, -0.0}, true},
        {"all rows zero", {{{0, 0}, {0, 0}}}, std::nullopt},
        {"an infinite entry", {{{inf, 0}, {0, 1}}}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto b = intercepts<2>(c.rows);
        ASSERT_EQ(b.has_value(), c.b.has_value()) << c.why;
        if (!b) continue;
        EXPECT_EQ(*b, *c.b) << c.why;
        if (c.negative_zero_second) {
            EXPECT_TRUE(std::signbit((*b)[1])) << c.why;
        }
    }
    // Three objectives: the plane x + y + z = 1 through the unit axes, shuffled rows.
    const auto b3 = intercepts<3>({{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}});
    ASSERT_TRUE(b3);
    EXPECT_EQ(*b3, (Point<3>{1, 1, 1}));
}

TEST(Nsga3Normalisation, NadirRejectsPlanesWithoutPositiveIntercepts) {
    struct Case {
        const char* why;
        std::array<Point<2>, 2> extremes;
        Point<2> worst;
        Point<2> nadir;
    } cases[] = {
        // Rows (1, 0) and (2, 1): intercept -1 on axis 1, so the front's worst (2, 1).
        {"negative intercept", {{{1, 0}, {2, 1}}}, {5, 5}, {2, 1}},
        // Rows (1, 0) and (1, 3): coefficient -0, intercept -inf.
        {"coefficient -0", {{{1, 0}, {1, 3}}}, {5, 5}, {1, 3}},
        // Intercepts 2 and 4 capped by a worst point of (1.5, 9).
        {"capped at the worst point", {{{2, 0}, {0, 4}}}, {1.5, 9}, {1.5, 4}},
    };
    for (const Case& c : cases) {
        ReferencePoints<2> ref;
        ref.ideal = {0, 0};
        ref.worst = c.worst;
        ref.extremes = c.extremes;
        const std::vector<Point<2>> points(c.extremes.begin(), c.extremes.end());
        EXPECT_EQ(nadir<2>(ref, points, Positions{0, 1}), c.nadir) << c.why;
    }
}

TEST(Nsga3Association, WorkedExamplesAndEdges) {
    const Directions<2> directions = {{1, 0}, {0, 1}, {1, 1}};
    const auto norms = direction_norms<2>(directions);
    EXPECT_EQ(norms[2].squared, 2.0);
    EXPECT_EQ(norms[2].inverse, 0.5);
    struct Case {
        const char* why;
        Point<2> f, z, n;
        std::uint64_t direction;
        double distance;
    } cases[] = {
        {"nearest is direction 1", {3, 9}, {1, 1}, {11, 11}, 1, 0.2},
        {"a zero range stretches objective 0", {3, 9}, {1, 1}, {1, 11}, 0, 0.8},
        {"a member at the ideal point", {1, 1}, {1, 1}, {11, 11}, 0, 0.0},
        {"a NaN objective", {nan, 9}, {1, 1}, {11, 11}, 0, inf},
    };
    for (const Case& c : cases) {
        const auto [d, distance] = associate<2>(directions, c.f, c.z, c.n, norms);
        EXPECT_EQ(d, c.direction) << c.why;
        if (std::isinf(c.distance)) EXPECT_EQ(distance, c.distance) << c.why;
        else EXPECT_NEAR(distance, c.distance, 1e-15) << c.why;
    }
    // A direction given again never wins through its second copy, nor a longer copy.
    const Directions<2> repeated = {{1, 1}, {2, 2}, {1, 1}};
    const auto repeated_norms = direction_norms<2>(repeated);
    EXPECT_EQ((associate<2>(repeated, {0.5, 0.5}, {0, 0}, {1, 1}, repeated_norms).first), 0u);
    EXPECT_EQ((associate<2>(repeated, {0.9, 0.1}, {0, 0}, {1, 1}, repeated_norms).first), 0u);

    // Records in the order of the positions, one per position.
    const std::vector<Point<2>> points = {{3, 9}, {9, 3}, {3, 9}};
    const auto records = associate_all<2>(Positions{2, 1, 0}, directions, points, {1, 1}, {11, 11}, norms);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].member, 2u);
    EXPECT_EQ(records[0].direction, 1u);
    EXPECT_EQ(records[1].direction, 0u);
    EXPECT_TRUE(associate_all<2>(Positions{}, directions, points, {1, 1}, {11, 11}, norms).empty());
}

// The skip test never changes the answer: brute force over every direction, the lowest
// index of the least distance.
TEST(Nsga3Association, MatchesTheBruteForceNearestLine) {
    StreamRng rng = StreamRng::seed_from_u64(11);
    Directions<4> directions;
    for (int i = 0; i < 60; ++i) {
        std::array<double, 4> w;
        for (double& v : w) v = rng.next_f64() < 0.3 ? 0.0 : rng.next_f64();
        w[static_cast<std::size_t>(i % 4)] += 0.01;
        directions.push_back(w);
    }
    const auto norms = direction_norms<4>(directions);
    const Point<4> z = {0.1, -0.2, 0.0, 0.3};
    const Point<4> n = {1.1, 0.8, 2.0, 0.9};
    for (int trial = 0; trial < 500; ++trial) {
        Point<4> f;
        for (std::size_t k = 0; k < 4; ++k) f[k] = z[k] + (n[k] - z[k]) * rng.next_f64() * 1.2;
        Point<4> x;
        for (std::size_t k = 0; k < 4; ++k) x[k] = (f[k] - z[k]) / (n[k] - z[k]);
        std::uint64_t best = 0;
        double best_distance = inf;
        for (std::size_t j = 0; j < directions.size(); ++j) {
            const auto& w = directions[j];
            const double t = (x[0] * w[0] + x[1] * w[1] + x[2] * w[2] + x[3] * w[3]) /
                             (w[0] * w[0] + w[1] * w[1] + w[2] * w[2] + w[3] * w[3]);
            double d2 = 0;
            for (std::size_t k = 0; k < 4; ++k) d2 += (x[k] - t * w[k]) * (x[k] - t * w[k]);
            if (std::sqrt(d2) < best_distance - 1e-12) {
                best = j;
                best_distance = std::sqrt(d2);
            }
        }
        const auto [d, distance] = associate<4>(directions, f, z, n, norms);
        EXPECT_NEAR(distance, best_distance, 1e-12) << trial;
        if (d != best) {
            // Only a tie within rounding may pick another direction.
            const auto& w = directions[d];
            const double t = (x[0] * w[0] + x[1] * w[1] + x[2] * w[2] + x[3] * w[3]) / norms[d].squared;
            double d2 = 0;
            for (std::size_t k = 0; k < 4; ++k) d2 += (x[k] - t * w[k]) * (x[k] - t * w[k]);
            EXPECT_NEAR(std::sqrt(d2), best_distance, 1e-12) << trial;
        }
    }
}

Association rec(std::uint64_t member, std::uint64_t direction, double distance) { return {member, direction, distance}; }

// One Fisher-Yates swap of a two-entry list as the shuffle makes it: below(2), then
// swap positions 1 and the draw.
bool swaps(StreamRng& copy) { return copy.below(2) == 0; }

TEST(Nsga3Niching, DrawOrderOfTheWorkedExample) {
    // Directions 0, 2 and 5 have candidates: 2, 3 and 1 of them, niche counts 1, 0, 0.
    const std::vector<Association> records = {rec(100, 2, 0.3), rec(101, 0, 0.1), rec(102, 5, 0.9),
                                              rec(103, 2, 0.1), rec(104, 0, 0.2), rec(105, 2, 0.2)};
    for (std::uint64_t seed = 1; seed <= 8; ++seed) {
        StreamRng rng = StreamRng::seed_from_u64(seed);
        StreamRng copy = rng;
        std::vector<std::uint64_t> counts = {1, 0, 0, 0, 0, 0};
        NicheWorkspace workspace;
        const Positions chosen = niching(3, counts, records, workspace, rng);

        // Pass 1: tied (2, 5), then direction 2's three candidates (bounds 3, 2).
        const bool five_first = swaps(copy);
        copy.below(3);
        copy.below(2);
        const Positions pass1 = five_first ? Positions{102, 103} : Positions{103, 102};
        // Pass 2: tied (0, 2), one served, its two candidates shuffled.
        const bool two_first = swaps(copy);
        const Positions left = two_first ? Positions{100, 105} : Positions{101, 104};
        const std::uint64_t third = swaps(copy) ? left[1] : left[0];
        EXPECT_EQ(chosen, (Positions{pass1[0], pass1[1], third})) << seed;
        EXPECT_EQ(rng, copy) << "bounds 2; 3, 2; 2; 2 and nothing else";
        EXPECT_EQ(counts[0] + counts[2] + counts[5], 4u);
    }
}

TEST(Nsga3Niching, PassesTiesAndCuts) {
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
        // One free slot, five directions with niche count 0 and two candidates each:
        // the whole tie is shuffled (4 draws) before the cut, then one direction's pair.
        std::vector<Association> records;
        for (std::uint64_t d = 0; d < 5; ++d) {
            records.push_back(rec(10 * d, d, 0.5));
            records.push_back(rec(10 * d + 1, d, 0.25));
        }
        StreamRng rng = StreamRng::seed_from_u64(seed);
        const StreamRng before = rng;
        std::vector<std::uint64_t> counts(5, 0);
        NicheWorkspace workspace;
        const Positions one = niching(1, counts, records, workspace, rng);
        ASSERT_EQ(one.size(), 1u);
        EXPECT_EQ(one[0] % 10, 1u) << "the nearest of its direction";
        EXPECT_EQ(words_since(before, rng), 10u);

        // Counts 0, 0, 2 and three slots: pass 1 serves directions 0 and 1 with their
        // nearest, pass 2 (least count 1) one of them with a random candidate; direction
        // 2 is never served. Draws: 1 + 1 + 1, then 1 + 0.
        const std::vector<Association> three = {rec(0, 0, 0.1), rec(1, 0, 0.2), rec(2, 1, 0.3),
                                                rec(3, 1, 0.1), rec(4, 2, 0.0), rec(5, 2, 0.0)};
        std::vector<std::uint64_t> counts3 = {0, 0, 2};
        const StreamRng before3 = rng;
        const Positions chosen = niching(3, counts3, three, workspace, rng);
        ASSERT_EQ(chosen.size(), 3u);
        EXPECT_EQ(std::multiset<std::uint64_t>(chosen.begin(), chosen.begin() + 2), (std::multiset<std::uint64_t>{0, 3}));
        EXPECT_TRUE(chosen[2] == 1 || chosen[2] == 2) << chosen[2];
        EXPECT_EQ(counts3, (std::vector<std::uint64_t>{chosen[2] == 1 ? 2u : 1u, chosen[2] == 2 ? 2u : 1u, 2u}));
        EXPECT_EQ(words_since(before3, rng), 8u);

        // All candidates on one direction with count 0: nearest first, then random;
        // equal distances go to the first of the shuffled copy.
        const std::vector<Association> single = {rec(7, 0, inf), rec(8, 0, inf), rec(9, 0, inf)};
        std::vector<std::uint64_t> counts1 = {0};
        StreamRng copy = rng;
        const Positions picks = niching(2, counts1, single, workspace, rng);
        std::vector<std::uint64_t> order = {0, 1, 2};
        shuffle(order, copy);
        EXPECT_EQ(picks[0], 7 + order[0]);
        EXPECT_EQ(counts1[0], 2u);
    }
}

TEST(Nsga3Niching, ShuffleDrawsOnePerSwap) {
    StreamRng rng = StreamRng::seed_from_u64(3);
    StreamRng copy = rng;
    std::vector<std::uint64_t> list = {1, 2, 3, 4};
    shuffle(list, rng);
    std::vector<std::uint64_t> expected = {1, 2, 3, 4};
    for (std::size_t i = 3; i >= 1; --i) std::swap(expected[i], expected[copy.below(i + 1)]);
    EXPECT_EQ(list, expected);
    EXPECT_EQ(rng, copy);
    std::vector<std::uint64_t> lone = {5};
    shuffle(lone, rng);
    EXPECT_EQ(rng, copy) << "one entry draws nothing";
}

struct Selection {
    Survival survival;
    std::uint64_t words;
};

Selection select(const std::vector<MultiFitness<2>>& points, std::uint64_t n, ReferencePoints<2>& ref,
                 const Directions<2>& directions = {{1, 0}, {0.5, 0.5}, {0, 1}}) {
    StreamRng rng = StreamRng::seed_from_u64(5);
    const StreamRng before = rng;
    NicheWorkspace workspace;
    const auto senses = minimise2();
    Survival s = survive<2>(points, n, Senses<2>(senses), directions, ref, workspace, rng);
    return {std::move(s), words_since(before, rng)};
}

TEST(Nsga3Survive, DrawsKeysOrShufflesNeverBoth) {
    const MultiFitness<2> bad = pt(0, 0, 2.0);
    {
        // Exactly N feasible: all of them, in merged order, and one key per infeasible.
        ReferencePoints<2> ref;
        const auto sel = select({pt(0, 1), bad, pt(1, 0), MultiFitness<2>::invalid(), pt(2, 2)}, 3, ref);
        EXPECT_EQ(sel.survival.survivors, (Positions{0, 2, 4}));
        EXPECT_EQ(sel.words, 4u);
        EXPECT_EQ(sel.survival.first_front, (Positions{0, 1}));
        EXPECT_TRUE(ref.extremes) << "the update runs in this branch too";
    }
    {
        // Fewer feasible: the feasible first, then the fill order (violation 1, then 3).
        ReferencePoints<2> ref;
        const auto sel = select({pt(0, 0, 3.0), pt(5, 5), pt(0, 0, 1.0), pt(4, 4)}, 3, ref);
        EXPECT_EQ(sel.survival.survivors, (Positions{1, 3, 2}));
        EXPECT_EQ(sel.words, 4u);
        EXPECT_EQ(sel.survival.first_front, (Positions{1}));
    }
    {
        // No feasible member: smallest violations, nothing oriented, no hint.
        ReferencePoints<2> ref;
        const auto sel = select({pt(0, 0, 3.0), pt(0, 0, 1.0), MultiFitness<2>::invalid(), pt(0, 0, 2.0)}, 2, ref);
        EXPECT_EQ(sel.survival.survivors, (Positions{1, 3}));
        EXPECT_EQ(sel.words, 8u);
        EXPECT_FALSE(sel.survival.first_front);
        EXPECT_EQ(ref, ReferencePoints<2>());
    }
    {
        // Whole fronts fill N exactly: nothing drawn, the update still made.
        ReferencePoints<2> ref;
        const auto sel = select({pt(3, 3), pt(0, 1), bad, pt(1, 0), pt(2, 2), pt(4, 4)}, 3, ref);
        EXPECT_EQ(sel.survival.survivors, (Positions{1, 3, 4}));
        EXPECT_EQ(sel.words, 0u);
        EXPECT_EQ(sel.survival.first_front, (Positions{0, 1}));
        EXPECT_TRUE(ref.extremes);
    }
    {
        // A cut: three members on three directions, each alone, two slots: the tie of
        // three is shuffled (2 draws), no key for the infeasible members.
        ReferencePoints<2> ref;
        const auto sel = select({bad, pt(0, 1), pt(0.5, 0.5), bad, pt(1, 0)}, 2, ref);
        EXPECT_EQ(sel.words, 4u);
        ASSERT_EQ(sel.survival.survivors.size(), 2u);
        for (std::uint64_t p : sel.survival.survivors) EXPECT_TRUE(p == 1 || p == 2 || p == 4) << p;
        EXPECT_NE(sel.survival.survivors[0], sel.survival.survivors[1]);
        EXPECT_EQ(sel.survival.first_front, (Positions{0, 1}));
    }
}

TEST(Nsga3Survive, WholeFrontsThenTheCutFront) {
    // N = 5: a front of 3, then a front of 4 cut to 2, then a dominated rest.
    const std::vector<MultiFitness<2>> points = {pt(0, 3),   pt(1, 1.5), pt(3, 0),   pt(0.5, 4),
                                                 pt(2, 2),   pt(4, 0.5), pt(1.5, 3), pt(9, 9)};
    ReferencePoints<2> ref;
    const auto sel = select(points, 5, ref, {{1, 0}, {0.75, 0.25}, {0.5, 0.5}, {0.25, 0.75}, {0, 1}});
    const Positions& s = sel.survival.survivors;
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(Positions(s.begin(), s.begin() + 3), (Positions{0, 1, 2}));
    for (std::size_t i = 3; i < 5; ++i) EXPECT_TRUE(s[i] == 3 || s[i] == 4 || s[i] == 5 || s[i] == 6) << s[i];
    EXPECT_NE(s[3], s[4]);
    EXPECT_EQ(sel.survival.first_front, (Positions{0, 1, 2}));

    // A first front larger than N: every survivor from it, the hint 0 .. N - 1.
    ReferencePoints<2> fresh;
    const auto wide = select({pt(0, 1), pt(0.25, 0.75), pt(0.5, 0.5), pt(1, 0), pt(2, 2)}, 3, fresh,
                             {{1, 0}, {0.5, 0.5}, {0, 1}});
    EXPECT_EQ(wide.survival.first_front, (Positions{0, 1, 2}));
    for (std::uint64_t p : wide.survival.survivors) EXPECT_LT(p, 4u);
    // The extremes (1, 0) and (0, 1) and the middle direction each take one member.
    EXPECT_EQ(std::set<std::uint64_t>(wide.survival.survivors.begin(), wide.survival.survivors.end()),
              (std::set<std::uint64_t>{0, 2, 3}));
}

TEST(Nsga3Survive, PushSelectedMapsAcceptedPositions) {
    Positions survivors = {7};
    push_selected(Positions{2, 0}, Positions{4, 5, 6}, survivors);
    EXPECT_EQ(survivors, (Positions{7, 6, 4}));
}

}  // namespace
}  // namespace quorlane::multi::nsga3
