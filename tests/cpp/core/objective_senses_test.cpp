// The senses of a run's objectives held for any count from 2 to 6: order and count
// kept, the kernels' fixed-count views only for the count held, more than 6 refused.

#include <gtest/gtest.h>

#include <array>
#include <span>
#include <vector>

#include "internal_failure.hpp"
#include "objective.hpp"

namespace quorlane::objective_senses_test {
namespace {

constexpr Objective max = Objective::Maximize;
constexpr Objective min = Objective::Minimize;

TEST(ObjectiveSenses, KeepOrderAndCountAndRefuseOtherCounts) {
    const ObjectiveSenses two = std::array<Objective, 2>{max, min};
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0], max);
    EXPECT_EQ(two[1], min);
    EXPECT_EQ(two.head<2>()[0], max);

    const std::vector<Objective> six{min, min, max, min, max, max};
    const ObjectiveSenses held{std::span<const Objective>(six)};
    EXPECT_EQ(std::vector<Objective>(held.begin(), held.end()), six);

    // The same senses in another order, or one more of them, are other senses.
    EXPECT_NE(two, (ObjectiveSenses{min, max}));
    EXPECT_NE(two, (ObjectiveSenses{max, min, min}));
    EXPECT_EQ(two, (ObjectiveSenses{max, min}));

    const std::vector<Objective> seven(7, min);
    EXPECT_THROW((ObjectiveSenses{std::span<const Objective>(seven)}), InternalFailure);
    // A kernel compiled for another count never sees these senses.
    EXPECT_THROW((void)two.head<3>(), InternalFailure);
}

}  // namespace
}  // namespace quorlane::objective_senses_test
