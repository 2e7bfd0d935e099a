#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "run/row_to_point.hpp"

namespace quorlane::run::row_to_point_test {
namespace {

TEST(RowToPoint, RowsBecomePointsInOrder) {
    const auto points = row_to_point<3>({{0, 0, 1}, {0.5, 0.25, 0.25}}, "reference_directions");
    ASSERT_TRUE(points.has_value());
    EXPECT_EQ(*points, (std::vector<std::array<double, 3>>{{0, 0, 1}, {0.5, 0.25, 0.25}}));
    const auto none = row_to_point<2>({}, "weights");
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty());
}

TEST(RowToPoint, TheFirstRowOfAnotherLengthNamesTheSetting) {
    struct Case {
        std::vector<std::vector<double>> rows;
        const char* setting;
        std::string message;
    };
    const Case cases[] = {
        {{{0.5, 0.5, 0}, {1, 0}}, "reference_directions",
         "each row of `reference_directions` has a value per objective, 3, not 2"},
        {{{1, 0, 0, 0}, {}, {1}}, "reference_directions",
         "each row of `reference_directions` has a value per objective, 3, not 4"},
    };
    for (const auto& c : cases) {
        const auto points = row_to_point<3>(c.rows, c.setting);
        ASSERT_FALSE(points.has_value());
        EXPECT_EQ(points.error(), c.message);
    }
    const auto weights = row_to_point<6>({{1, 0, 0, 0, 0, 0}, {}}, "weights");
    ASSERT_FALSE(weights.has_value());
    EXPECT_EQ(weights.error(), "each row of `weights` has a value per objective, 6, not 0");
}

}  // namespace
}  // namespace quorlane::run
