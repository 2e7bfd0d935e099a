#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "config/enums.hpp"
#include "multi/indicator/distance.hpp"

namespace quorlane::multi::indicator::distance_test {
namespace {

using P2 = Point<2>;
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr std::array<config::Objective, 2> min2{config::Objective::Minimize, config::Objective::Minimize};
constexpr std::array<config::Objective, 2> max2{config::Objective::Maximize, config::Objective::Maximize};

TEST(DistanceIndicators, GenerationalDistanceByHand) {
    const std::vector<P2> a{{0, 0}, {3, 4}}, b{{0, 0}, {6, 8}};
    // Nearest distances 0 and 5: the mean is 2.5; from b, 0 and 5 as well.
    EXPECT_EQ(gd<2>(a, b), 2.5);
    EXPECT_EQ(gd<2>(b, a), 2.5);
    EXPECT_TRUE(std::isnan(gd<2>({}, b)));
    EXPECT_EQ(gd<2>(a, {}), inf);
    // A NaN point of the target set is never the nearest; one of the first set counts +inf.
    EXPECT_EQ(gd<2>(std::vector<P2>{{0, 0}}, std::vector<P2>{{nan, 0}, {3, 4}}), 5.0);
    EXPECT_EQ(gd<2>(std::vector<P2>{{nan, 0}}, std::vector<P2>{{3, 4}}), inf);
}

TEST(DistanceIndicators, IgdPlusCountsOnlyWhereTheFrontIsWorse) {
    const std::vector<P2> reference{{0, 0}};
    EXPECT_EQ(igd_plus<2>(std::vector<P2>{{3, 4}}, reference, min2), 5.0);
    EXPECT_EQ(igd_plus<2>(std::vector<P2>{{-3, 4}}, reference, min2), 4.0);
    EXPECT_EQ(igd_plus<2>(std::vector<P2>{{-3, -4}}, reference, min2), 0.0);
    EXPECT_EQ(igd_plus<2>(std::vector<P2>{{3, 4}}, reference, max2), 0.0);
    EXPECT_EQ(igd_plus<2>(std::vector<P2>{{-3, -4}}, reference, max2), 5.0);
    EXPECT_EQ(igd_plus<2>({}, reference, min2), inf);
    EXPECT_TRUE(std::isnan(igd_plus<2>(std::vector<P2>{{1, 1}}, {}, min2)));
    // A NaN front point is skipped; the mean runs over the reference points.
    EXPECT_EQ(igd_plus<2>(std::vector<P2>{{nan, 0}, {1, 0}}, std::vector<P2>{{0, 0}, {2, 0}}, min2), 0.5);
}

}  // namespace
}  // namespace quorlane::multi::indicator
