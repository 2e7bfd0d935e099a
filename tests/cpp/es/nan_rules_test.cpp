// The minimum and maximum helpers with a stated NaN rule: each gives its own answer
// for a NaN, whatever side the NaN comes from, unlike std::min and std::max.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "algorithm/nan_rules.hpp"

namespace quorlane::algorithm::nan_rules_test {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Same value, or both NaN.
bool same(double a, double b) { return std::isnan(a) ? std::isnan(b) : a == b; }

TEST(NanRules, EachHelperAnswersANanByItsRule) {
    struct Case {
        double got, expected;
        const char* why;
    };
    const Case cases[] = {
        {clamp_keeping_nan(0.5, 0, 1), 0.5, "inside stays"},
        {clamp_keeping_nan(-2, 0, 1), 0, "below goes to the low end"},
        {clamp_keeping_nan(7, 0, 1), 1, "above goes to the high end"},
        {clamp_keeping_nan(-inf, 0, 1), 0, "minus infinity is below"},
        {clamp_keeping_nan(inf, 0, 1), 1, "infinity is above"},
        {clamp_keeping_nan(nan, 0, 1), nan, "a NaN stays NaN"},
        {at_least_nan_to_floor(3, 1), 3, "above the floor stays"},
        {at_least_nan_to_floor(-3, 1), 1, "below the floor is lifted"},
        {at_least_nan_to_floor(nan, 1), 1, "a NaN gives the floor"},
        {at_most_nan_to_ceiling(0.25, 1), 0.25, "below the ceiling stays"},
        {at_most_nan_to_ceiling(4, 1), 1, "above the ceiling is cut"},
        {at_most_nan_to_ceiling(nan, 1), 1, "a NaN gives the ceiling"},
        {nan_to(-0.0, 5), -0.0, "a number stays"},
        {nan_to(inf, 5), inf, "an infinity is a number"},
        {nan_to(nan, 5), 5, "a NaN gives the fallback"},
    };
    for (const Case& c : cases) EXPECT_TRUE(same(c.got, c.expected)) << c.why << ": got " << c.got;
    EXPECT_TRUE(std::signbit(nan_to(-0.0, 5)));
}

}  // namespace
}  // namespace quorlane::algorithm
