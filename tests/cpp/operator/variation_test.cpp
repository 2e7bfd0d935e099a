/*
 * Runs a table of crossover and mutation rates through Variation::check_rates and compares each
 * result with the row's expected outcome. An accepted row must hand back both rates unchanged; a
 * rejected one must give an InvalidSetting error whose text matches exactly, so rewording a
 * message means editing this table too.
 */
#include "operator/variation.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace quorlane::op::variation_test {
namespace {

// NaN compares false with both ends of a range, so the NaN rows catch a check written only as x <
// 0 or x > 1.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(Variation, CheckRates) {
    const std::string both_zero =
        "invalid setting `mutation_rate`: crossover_rate and mutation_rate are both 0, so every child would be a "
        "copy of a parent";
    const std::string no_recombination =
        "invalid setting `mutation_rate`: mutation_rate is 0 and the crossover doesn't recombine (NoCrossover), so "
        "every child would be a copy of a parent";
    struct Case {
        double crossover, mutation;
        bool recombines;
        std::string message;  // empty: accepted
    };
    // Some rows fix which complaint comes first: 1.5 with -1 names crossover_rate, and 0 with 0
    // without recombination reports the missing recombination, not both_zero.
    const Case cases[] = {
        {0.9, 0.1, true, ""},
        {0.0, 1.0, false, ""},
        {0.5, 0.0, true, ""},  // a zero mutation rate is fine while crossing recombines
        {0.0, 0.0, true, both_zero},
        {0.5, 0.0, false, no_recombination},
        {0.0, 0.0, false, no_recombination},
        {1.5, -1.0, true, "invalid setting `crossover_rate`: must be between 0 and 1, got 1.5"},
        {-0.25, 0.5, true, "invalid setting `crossover_rate`: must be between 0 and 1, got -0.25"},
        {nan, 0.5, true, "invalid setting `crossover_rate`: must be between 0 and 1, got NaN"},
        {0.5, nan, true, "invalid setting `mutation_rate`: must be between 0 and 1, got NaN"},
        {0.5, 2.0, false, "invalid setting `mutation_rate`: must be between 0 and 1, got 2"},
        {1.0, 1.0, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const auto result = Variation::check_rates(c.crossover, c.mutation, c.recombines);
        if (c.message.empty()) {
            ASSERT_TRUE(result.has_value());
            EXPECT_EQ(result->crossover, c.crossover);
            EXPECT_EQ(result->mutation, c.mutation);
        } else {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().kind(), Error::Kind::InvalidSetting);
            EXPECT_EQ(result.error().message(), c.message);
        }
    }
}

}  // namespace
}  // namespace quorlane::op
