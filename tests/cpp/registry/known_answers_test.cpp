// Fixed answers of the seeded problem data, so that every platform that runs the tests
// (the aarch64 build included) is held to the same bits.

#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "problems/binary/knapsack.hpp"
#include "problems/binary/nk_landscape.hpp"
#include "problems/transform.hpp"

namespace quorlane::problems::known_answers_test {
namespace {

TEST(SeededProblemData, SameBitsEverywhere) {
    // The expected doubles are written as raw 64-bit patterns, nine of them for the 3 by 3 matrix,
    // so no rounding of decimal literals can enter.
    const std::vector<std::uint64_t> rotation = {
        0xbfed18a67f974969, 0x3fcb4ff884b2ebee, 0xbfd6df406ca4dd33, 0xbfd4999cf60969d1, 0xbfecf46be52f05a0,
        0x3fd1d603d46ca67f, 0xbfd0e3c2424a42ae, 0x3fd7945ab8c51d3d, 0x3fec8672b4e1b963,
    };
    const std::vector<double> matrix = transform::random_rotation(3, 1);
    // Comparing bit patterns is stricter than ==, which takes 0.0 and -0.0 as equal.
    for (std::size_t i = 0; i < rotation.size(); ++i) EXPECT_EQ(std::bit_cast<std::uint64_t>(matrix[i]), rotation[i]) << i;

    const auto nk = binary::NkLandscape::create(20, 2, binary::Neighborhood::random, 5);
    const auto optimum = nk->optimum();
    ASSERT_TRUE(optimum);
    EXPECT_EQ(optimum->value, 0x1.7f5cccd207ac4p-1);
    // The genome has 20 bits, so the first word holds all of it, in five hex digits.
    EXPECT_EQ(optimum->solutions[0].words[0], 0xb06a1u);

    const auto knapsack = binary::Knapsack::generate(binary::knapsack_class::Circle{2, 3}, 8, 1000, 1, 2, 3);
    ASSERT_TRUE(knapsack);
    // With Circle{2, 3} and the range 1000, a profit is 2/3 * sqrt(2000² - (w - 2000)²) rounded
    // down: w = 382 gives 783.
    EXPECT_EQ(knapsack->weights(), (std::vector<std::uint64_t>{382, 34, 550, 720, 562, 826, 799, 424}));
    EXPECT_EQ(knapsack->profits(), (std::vector<std::uint64_t>{783, 244, 918, 1024, 926, 1079, 1066, 820}));
    // The weights add up to 4297, and a third of that, rounded down, is 1432.
    EXPECT_EQ(knapsack->capacity(), 1432u);
}

}  // namespace
}  // namespace quorlane::problems
