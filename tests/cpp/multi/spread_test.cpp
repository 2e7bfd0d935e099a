/*
 * Checks spread and nearest_distances against values worked out by hand. The small fronts pin down
 * which reference points count as extremes under each objective sense, what empty, single-point
 * and duplicate input gives, and how a NaN coordinate shows in the result. Comparison is exact
 * where equal distances cancel, and allows a few units in the last place where the expected value
 * is a rounded quotient.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "config/enums.hpp"
#include "multi/indicator/spread.hpp"

namespace quorlane::multi::indicator::spread_test {
namespace {

using config::Objective;
constexpr auto Min = Objective::Minimize;
constexpr auto Max = Objective::Maximize;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(Spread, WorkedCases) {
    const std::vector<Point<2>> line{{0, 1}, {0.5, 0.5}, {1, 0}};
    struct Case {
        std::vector<Point<2>> front, reference;
        std::array<Objective, 2> senses;
        double spread;
        const char* why;
    };
    // Input that leaves nothing to measure gives 1. For the two points at (0.5, 0.5) both
    // neighbour distances are 0 and each extreme is sqrt(0.5) away, so D = 2 * sqrt(0.5) is both
    // numerator and denominator.
    const Case cases[] = {
        {line, line, {Min, Min}, 0.0, "evenly spaced and through both extremes"},
        {line, {}, {Min, Min}, 1.0, "empty reference front"},
        {{{0.5, 0.5}}, line, {Min, Min}, 1.0, "a single front point"},
        {{{0, 0}, {0, 0}}, {{0, 0}}, {Min, Min}, 1.0, "every distance 0: the denominator is 0"},
        {{{0.5, 0.5}, {0.5, 0.5}}, line, {Min, Min}, 1.0, "coinciding points away from the extremes: D / D"},
        {{{0, 1}, {0.25, 0.75}, {0.5, 0.5}, {0.75, 0.25}, {1, 0}}, line, {Min, Min}, 0.0, "five even points"},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(spread<2>(c.front, c.reference, c.senses), c.spread) << c.why;
}

// Minimised, both extremes of {(0, 1), (1, 0), (2, 2)} are (2, 2), 3 * sqrt(0.5) from
// the line's middle point; maximised, they are (0, 1) and (1, 0), both on the line.
TEST(Spread, MaximisedObjectivesChooseOtherExtremes) {
    const std::vector<Point<2>> front{{0, 1}, {0.5, 0.5}, {1, 0}};
    const std::vector<Point<2>> reference{{0, 1}, {1, 0}, {2, 2}};
    EXPECT_EQ(spread<2>(front, reference, std::array{Max, Max}), 0.0);
    // The two extremes put 6 * sqrt(0.5) in the numerator; the denominator adds the three
    // neighbour distances of sqrt(0.5) to that, hence 6 / 9.
    EXPECT_DOUBLE_EQ(spread<2>(front, reference, std::array{Min, Min}), 2.0 / 3.0);
    // Only one extreme on the front: the other, (2, 0), is at distance 1.
    const std::vector<Point<2>> wide{{0, 1}, {2, 0}};
    EXPECT_DOUBLE_EQ(spread<2>(front, wide, std::array{Min, Min}), 1.0 / (3 * std::sqrt(0.5) + 1.0));
}

TEST(Spread, FirstOfEqualExtremesWins) {
    // Objective 0's greatest value 1 appears twice; the first, (1, 0.5), is 0.5 from the
    // front, the second, (1, 0), would be on it.
    const std::vector<Point<2>> front{{0, 1}, {0.5, 0.5}, {1, 0}};
    const std::vector<Point<2>> reference{{1, 0.5}, {1, 0}, {0, 1}};
    const double d = std::sqrt(0.5);
    // The other extreme, (0, 1), lies on the front and adds 0, so the numerator is 0.5 alone.
    EXPECT_DOUBLE_EQ(spread<2>(front, reference, std::array{Min, Min}), 0.5 / (3 * d + 0.5));
}

TEST(Spread, NearestDistances) {
    const std::vector<Point<3>> points{{0, 0, 0}, {0, 0, 0}, {3, 4, 0}, {3, 4, 12}};
    // A duplicate is a neighbour at distance 0. The last point is 12 from (3, 4, 0) and 13 from
    // the origin, so 12 wins.
    EXPECT_EQ(nearest_distances<3>(points), (std::vector<double>{0, 0, 5, 12}));
    EXPECT_EQ(nearest_distances<3>(std::vector<Point<3>>{{1, 2, 3}}), (std::vector<double>{inf}));
    const std::vector<Point<2>> with_nan{{0, 0}, {nan, 1}, {0, 2}};
    EXPECT_EQ(nearest_distances<2>(with_nan)[0], 2.0) << "a NaN distance never wins";
    EXPECT_EQ(nearest_distances<2>(with_nan)[1], inf);
}

TEST(Spread, ANanFrontPointGivesNan) {
    const std::vector<Point<2>> front{{0, 1}, {nan, 0.5}, {1, 0}};
    const std::vector<Point<2>> reference{{0, 1}, {1, 0}};
    EXPECT_TRUE(std::isnan(spread<2>(front, reference, std::array{Min, Min})));
}

TEST(Spread, NearestDistancesIgnoreConstantObjectives) {
    const std::vector<Point<2>> points{{0, 1}, {0.2, 0.7}, {0.6, 0.3}, {1, 0}, {0.2, 0.7}};
    std::vector<Point<5>> padded;
    for (const auto& p : points) padded.push_back({0.25, p[0], 0.25, p[1], -3.0});
    // Constant coordinates add 0 to a squared distance, so the results must match exactly.
    EXPECT_EQ(nearest_distances<5>(padded), nearest_distances<2>(points));
}

}  // namespace
}  // namespace quorlane::multi::indicator
