/*
 * Checks the crowding distance of a front given as indices into a list of points. Worked cases fix
 * the sums, the infinite boundary members and the tie order; the other tests cover invalid members
 * and fronts padded with constant objectives.
 */
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

#include "multi/brute_force.hpp"
#include "multi/pareto/crowding.hpp"

namespace quorlane::multi::pareto::crowding_test {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

TEST(CrowdingDistance, WorkedCases) {
    struct Case {
        std::vector<std::array<double, 2>> points;
        std::vector<std::uint64_t> front;
        std::vector<double> distances;
        const char* why;
    };
    // For (1, 2) among the four points, the neighbours span (2 - 0) / 4 = 0.5 in the first
    // objective and (4 - 1) / 4 = 0.75 in the second; the sum 1.25 is not averaged. An objective
    // with a zero or infinite range is skipped whole, so it gives its end members no infinity
    // either.
    const Case cases[] = {
        {{}, {}, {}, "empty front"},
        {{{1, 1}}, {0}, {inf}, "one member"},
        {{{1, 1}, {2, 0}}, {1, 0}, {inf, inf}, "two members"},
        {{{0, 4}, {1, 2}, {2, 1}, {4, 0}}, {0, 1, 2, 3}, {inf, 1.25, 1.25, inf}, "0.5 + 0.75 and 0.75 + 0.5"},
        {{{0, 4}, {1, 2}, {2, 1}, {4, 0}}, {3, 1, 0, 2}, {inf, 1.25, inf, 1.25}, "distances follow the front's order"},
        {{{1, 5}, {1, 5}, {3, 5}}, {0, 1, 2}, {inf, 1, inf}, "ties broken by front position: (3 - 1) / 2"},
        {{{2, 2}, {2, 2}, {2, 2}}, {0, 1, 2}, {0, 0, 0}, "identical points: every range is 0"},
        {{{0, 1}, {1, inf}, {2, 3}}, {0, 1, 2}, {inf, 1, inf}, "an infinite range adds nothing"},
        {{{5, 0.0}, {5, -0.0}, {5, 1}}, {0, 1, 2}, {1, inf, inf}, "-0 sorts before 0"},
        {{{0, 4}, {1, 3}, {3, 1}, {4, 0}}, {0, 1, 2, 3}, {inf, 1.5, 1.5, inf}, "0.75 + 0.75 in each objective"},
    };
    for (const auto& c : cases) {
        std::vector<MultiFitness> points;
        for (const auto& v : c.points) points.push_back({v, 0.0});
        EXPECT_EQ(crowding_distance<2>(points, c.front), c.distances) << c.why;
    }
}

TEST(CrowdingDistance, AnInvalidMemberZeroesEveryDistance) {
    // Valid fronts of one or two members get infinite distances, so these sizes show that the
    // invalid member takes precedence.
    for (std::size_t m : {1, 2, 4}) {
        std::vector<MultiFitness> points;
        for (std::size_t i = 0; i < m; ++i) points.push_back({{double(i), double(m - i)}, 0.0});
        points.back() = MultiFitness::invalid(2);
        std::vector<std::uint64_t> front(m);
        for (std::size_t i = 0; i < m; ++i) front[i] = i;
        EXPECT_EQ(crowding_distance<2>(points, front), std::vector<double>(m, 0.0)) << m << " members";
    }
}

// Objectives that are the same for every member add nothing, so padding keeps every
// distance.
TEST(CrowdingDistance, EveryKCopyAgreesOnPaddedPoints) {
    std::mt19937_64 rng(3);
    for (int round = 0; round < 30; ++round) {
        const std::size_t m = rng() % 12;
        std::vector<MultiFitness> p2;
        std::vector<MultiFitness> p6;
        std::vector<std::uint64_t> front;
        for (std::size_t i = 0; i < m; ++i) {
            // Seven possible values for a make ties frequent, while b is continuous.
            const double a = double(rng() % 7), b = testing::unit(rng);
            p2.push_back({{a, b}, 0.0});
            // The varying objectives keep their order, a before b, so the sums are added in the
            // same order and match exactly.
            p6.push_back({{4.0, a, 4.0, b, -1.0, 0.0}, 0.0});
            // Inserting each index at a random position shuffles the front, which matters because
            // ties are broken by front position.
            front.insert(front.begin() + static_cast<std::ptrdiff_t>(rng() % (front.size() + 1)), i);
        }
        EXPECT_EQ(crowding_distance<6>(p6, front), crowding_distance<2>(p2, front));
    }
}

}  // namespace
}  // namespace quorlane::multi::pareto
