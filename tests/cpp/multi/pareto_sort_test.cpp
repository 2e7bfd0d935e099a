/*
 * Checks a non-dominated sort, which splits points into fronts given as lists of point indices,
 * from several independent sides. Hand-worked tables fix the ranking rules, random sets are
 * compared with a peeling reference for two to six objectives, and two-objective sets padded with
 * constants must keep their fronts at three to six. Two more tests call the sign change for
 * maximised objectives and the front search directly. The random tests seed their own generators,
 * so the tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "config/enums.hpp"
#include "multi/brute_force.hpp"
#include "multi/pareto/sort.hpp"

namespace quorlane::multi::pareto::pareto_sort_test {
namespace {

using config::Objective;
using testing::peeled_fronts;
constexpr auto Min = Objective::Minimize;
constexpr auto Max = Objective::Maximize;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

MultiFitness<2> point(double a, double b, double violation = 0) { return {{a, b}, violation}; }
MultiFitness<2> invalid() { return MultiFitness<2>::invalid(); }

TEST(NonDominatedSort, WorkedCases) {
    struct Case {
        std::vector<MultiFitness<2>> points;
        std::array<Objective, 2> senses;
        Fronts fronts;
        const char* why;
    };
    // In the maximised row (1, 5) beats both others, while (1, 3) and (2, 4) each win one
    // objective and so share the second front. The nested lists are compared whole, so the order
    // of indices inside a front counts as well as its members.
    const Case cases[] = {
        {{}, {Min, Min}, {}, "no points, no fronts"},
        {{invalid(), invalid()}, {Min, Min}, {{0, 1}}, "only invalid points: one front"},
        {{point(0, 0, 0.5), point(0, 0, 0.25), point(0, 0, 0.5), point(0, 0, 2.0)},
         {Min, Min},
         {{1}, {0, 2}, {3}},
         "infeasible points grouped by violation, smallest first"},
        {{point(1, 3), point(1, 5), point(2, 4)}, {Min, Max}, {{1}, {0, 2}}, "a maximised objective"},
        {{point(3, 1), point(1, 3), point(2, 2)}, {Min, Min}, {{0, 1, 2}}, "indices ascend within a front"},
        {{point(-5, -5, 1e-300), point(1, 1)}, {Min, Min}, {{1}, {0}}, "feasible ranks ahead of a better infeasible"},
        {{invalid(), point(1, 1, 3), point(2, 2)}, {Min, Min}, {{2}, {1}, {0}}, "invalid points come last"},
        {{point(0.0, 1), point(-0.0, 1), point(1, 0)}, {Min, Min}, {{0, 1, 2}}, "0 and -0 are equal"},
        {{point(1, 1), point(2, 2), point(1, 1), point(2, 2), point(3, 3)},
         {Min, Min},
         {{0, 2}, {1, 3}, {4}},
         "equal points share a front"},
        {{point(1, 2), point(1, 1), point(2, 1)}, {Min, Min}, {{1}, {0, 2}}, "equal first values, the second decides"},
    };
    for (const auto& c : cases) EXPECT_EQ(non_dominated_sort<2>(c.points, c.senses), c.fronts) << c.why;
}

// The sort against the textbook peeling on seeded sets with many ties, infeasible and
// invalid points, for every K.
template <std::size_t K>
void check_against_peeling(std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    for (int round = 0; round < 60; ++round) {
        const std::size_t n = rng() % 40;
        // Every third round passes a grid of 0; the others pass 2 to 6, so round 4 gives 6 and
        // round 5 gives 2.
        const int grid = round % 3 == 0 ? 0 : 2 + static_cast<int>(round % 5);
        auto values = testing::random_points<K>(rng, n, grid);
        std::vector<MultiFitness<K>> points;
        for (const auto& v : values) {
            // About one point in ten is invalid and one in ten infeasible. Violations are only
            // 0.25, 0.5 or 0.75, so equal violations come up often.
            const auto kind = rng() % 10;
            if (kind == 0) points.push_back(MultiFitness<K>::invalid());
            else if (kind == 1) points.push_back({v, static_cast<double>(rng() % 3 + 1) / 4});
            else points.push_back({v, 0.0});
        }
        std::array<Objective, K> senses;
        for (auto& s : senses) s = rng() % 2 ? Min : Max;
        // A mismatch leaves this helper only, so the test still goes on to the next K.
        ASSERT_EQ(non_dominated_sort<K>(points, senses), peeled_fronts<K>(points, senses))
            << "K = " << K << ", round " << round;
    }
}

TEST(NonDominatedSort, AgreesWithPeelingForEveryK) {
    check_against_peeling<2>(1);
    check_against_peeling<3>(2);
    check_against_peeling<4>(3);
    check_against_peeling<5>(4);
    check_against_peeling<6>(5);
}

// Padding with constant objectives changes nothing: the K = 2 fast path and the general
// search give the same fronts.
template <std::size_t K>
std::vector<MultiFitness<K>> padded(const std::vector<MultiFitness<2>>& points) {
    std::vector<MultiFitness<K>> out;
    for (const auto& p : points) {
        MultiFitness<K> q;
        q.violation = p.violation;
        // The fill has to come before the two real values are copied in, or it would overwrite
        // them. Valid points all get the same 7, so the extra objectives can't separate two of
        // them; invalid points get NaN there instead.
        q.values.fill(p.is_invalid() ? nan : 7.0);
        q.values[0] = p.values[0];
        q.values[1] = p.values[1];
        out.push_back(q);
    }
    return out;
}

TEST(NonDominatedSort, EveryKCopyAgreesOnPaddedPoints) {
    std::mt19937_64 rng(11);
    for (int round = 0; round < 40; ++round) {
        std::vector<MultiFitness<2>> points;
        for (std::size_t i = 0, n = rng() % 50; i < n; ++i) {
            const auto kind = rng() % 8;
            if (kind == 0) points.push_back(invalid());
            else points.push_back(point(static_cast<double>(rng() % 6), static_cast<double>(rng() % 6),
                                        kind == 1 ? 0.5 : 0.0));
        }
        const std::array<Objective, 2> senses{Min, Max};
        // The two-objective result is the reference for the four padded sorts. The senses of the
        // extra objectives are mixed freely, since a constant decides nothing whether it is
        // minimised or maximised.
        const auto fronts = non_dominated_sort<2>(points, senses);
        EXPECT_EQ(non_dominated_sort<3>(padded<3>(points), std::array{Min, Max, Min}), fronts);
        EXPECT_EQ(non_dominated_sort<4>(padded<4>(points), std::array{Min, Max, Max, Min}), fronts);
        EXPECT_EQ(non_dominated_sort<5>(padded<5>(points), std::array{Min, Max, Min, Min, Max}), fronts);
        EXPECT_EQ(non_dominated_sort<6>(padded<6>(points), std::array{Min, Max, Min, Max, Min, Max}), fronts);
    }
}

TEST(NonDominatedSort, SignedObjectivesFlipMaximisedSigns) {
    const std::vector<MultiFitness<2>> points{point(1, 2), point(0.0, 0.0)};
    // Row i of the result belongs to points[indices[i]], so v[0] comes from (0, 0) and v[1] from
    // (1, 2). The zero needs signbit because 0 and -0 compare equal.
    const std::vector<std::uint64_t> indices{1, 0};
    const auto v = signed_objectives<2>(indices, points, std::array{Min, Max});
    ASSERT_EQ(v.size(), 2u);
    EXPECT_TRUE(std::signbit(v[0][1])) << "0 of a maximised objective becomes -0";
    EXPECT_FALSE(std::signbit(v[0][0]));
    EXPECT_EQ(v[1], (std::array<double, 2>{1, -2}));
}

TEST(NonDominatedSort, FindFrontSearchesTheLeadingRun) {
    // Fronts built as the sort builds them: front i + 1's members are dominated by front i's.
    const std::vector<std::vector<std::array<double, 3>>> fronts{
        {{0, 0, 5}, {1, 1, 1}}, {{1, 2, 2}}, {{2, 3, 3}}};
    struct Case {
        std::array<double, 3> p;
        std::size_t front;
    };
    // Each p has a first value above that of every member, so the other two decide. (3, 1, 1.5) is
    // dominated by (1, 1, 1) but not by (1, 2, 2), which gives front 1. (3, 4, 4) is dominated in
    // all three fronts and gets 3, the index of a front yet to be opened.
    const Case cases[] = {{{3, 0, 0}, 0}, {{3, 1, 1.5}, 1}, {{3, 2, 2.5}, 2}, {{3, 4, 4}, 3}, {{3, 1, 1}, 1}};
    for (const auto& c : cases) EXPECT_EQ(find_front<3>(fronts, c.p), c.front);
    EXPECT_EQ(find_front<3>({}, {0, 0, 0}), 0u);
}

}  // namespace
}  // namespace quorlane::multi::pareto
