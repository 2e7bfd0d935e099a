// The senses of a run's objectives held for any count from 2 to 6: order and count
// kept, the kernels' fixed-count views only for the count held, other counts refused.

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
    const std::array<Objective, 2> back = two;
    EXPECT_EQ(back, (std::array<Objective, 2>{max, min}));
    EXPECT_EQ(two.fixed<2>()[0], max);

    const std::vector<Objective> six{min, min, max, min, max, max};
    const ObjectiveSenses held{std::span<const Objective>(six)};
    EXPECT_EQ(std::vector<Objective>(held.begin(), held.end()), six);

    // The same senses in another order, or one more of them, are other senses.
    EXPECT_NE(two, (ObjectiveSenses{min, max}));
    EXPECT_NE(two, (ObjectiveSenses{max, min, min}));
    EXPECT_EQ(two, (ObjectiveSenses{max, min}));

    for (std::size_t count : {0u, 1u, 7u}) {
        const std::vector<Objective> senses(count, min);
        EXPECT_THROW((ObjectiveSenses{std::span<const Objective>(senses)}), InternalFailure) << count;
    }
    // A kernel compiled for another count never sees these senses.
    EXPECT_THROW((void)two.fixed<3>(), InternalFailure);
    EXPECT_THROW(((void)static_cast<std::array<Objective, 3>>(two)), InternalFailure);
}

}  // namespace
}  // namespace quorlane::objective_senses_test
