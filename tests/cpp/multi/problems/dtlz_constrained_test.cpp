// DTLZ8 and DTLZ9: block objectives, constraint values, fronts and points.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "internal_failure.hpp"
#include "multi/problems/dtlz_constrained.hpp"
#include "multi/problems/mo_problem_test_support.hpp"

namespace quorlane::multi::problems::dtlz_constrained_test {
namespace {

using namespace test_support;
using dtlz_constrained::Dtlz8;
using dtlz_constrained::Dtlz9;

TEST(Dtlz8, WorkedValues) {
    const auto p = Dtlz8<3>::create(10);
    // Ten genes split into blocks of 3, 3 and 4, but the divisor is 10 / 3 rounded down, so the
    // last block of ones gives 4/3 rather than a mean of 1.
    expect_bits<3>(eval(p, std::vector<double>(10, 1.0)).values, {1.0, 1.0, 4.0 / 3});
    const std::vector<double> zeros(10, 0.0);
    const auto f = eval(p, zeros);
    expect_bits<3>(f.values, {0.0, 0.0, 0.0});
    EXPECT_EQ(f.violation, 3.0);
    // The first M - 1 constraints are 1 - f_M - 4 f_j and the last is 1 - 2 f_M minus the two
    // least other objectives. Zeros leave 1 in each, hence the violation of 3.
    EXPECT_EQ(p.constraints(zeros).inequalities, (std::vector<double>{1.0, 1.0, 1.0}));
    // Blocks of 3, 4 and 4 genes for n = 11, all divided by 3.
    std::vector<double> ramp(11);
    for (int i = 0; i < 11; ++i) ramp[i] = i;
    // The block sums are 0 + 1 + 2 = 3, 3 + ... + 6 = 18 and 7 + ... + 10 = 34.
    expect_bits<3>(eval(Dtlz8<3>::create(11), ramp).values, {1.0, 6.0, 34.0 / 3});
    // Block means (0.1, 0.1, 0.3, 0.5): the two least are 0.1 and 0.1.
    const std::vector<double> x{0.1, 0.1, 0.1, 0.1, 0.3, 0.3, 0.5, 0.5};
    const auto g = Dtlz8<4>::create(8).constraints(x).inequalities;
    ASSERT_EQ(g.size(), 4u);
    // 1 - 2 * 0.5 - (0.1 + 0.1) = -0.2.
    EXPECT_NEAR(g[3], -0.2, 1e-15);
    EXPECT_NEAR(g[0], (1 - 0.5) - 0.4, 1e-15);
    EXPECT_NEAR(g[2], (1 - 0.5) - 1.2, 1e-15);
    // A value met twice counts twice.
    const std::vector<double> twice{0.2, 0.2, 0.2, 0.2, 0.6, 0.6, 0.1, 0.1};
    // The two least are 0.2 and 0.2, giving 0.4. Skipping the repeat would take 0.6 instead, and
    // f4 = 0.1 must not be among the candidates although it is the smallest value.
    EXPECT_NEAR(Dtlz8<4>::create(8).constraints(twice).inequalities[3], (1 - 0.2) - 0.4, 1e-15);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto bad = zeros;
    bad[7] = nan;
    expect_invalid(eval(p, bad));
    EXPECT_EQ(Dtlz8<6>::create(60).constraint_count(), 6u);
    EXPECT_EQ(Dtlz8<4>::create(40).nadir_point(), (Point<4>{0.75, 0.75, 0.75, 1.0}));
    EXPECT_EQ(Dtlz8<4>::create(40).ideal_point(), filled<4>(0.0));
}

TEST(Dtlz9, WorkedValues) {
    const auto p = Dtlz9<2>::create(20);
    const std::vector<double> ones(20, 1.0);
    const auto f = eval(p, ones);
    expect_bits<2>(f.values, {10.0, 10.0});
    EXPECT_EQ(f.violation, 0.0);
    // The constraint is 1 - f_M^2 - f_j^2, so two sums of 10 give 1 - 200 = -199.
    EXPECT_EQ(p.constraints(ones).inequalities, (std::vector<double>{-199.0}));
    const std::vector<double> zeros(20, 0.0);
    EXPECT_EQ(eval(p, zeros).violation, 1.0);
    EXPECT_EQ(p.constraints(zeros).inequalities, (std::vector<double>{1.0}));
    auto negative = zeros;
    // A negative base with the exponent 0.1 gives NaN in std::pow, which makes the whole
    // evaluation invalid.
    negative[3] = -0.5;
    expect_invalid(eval(p, negative));
    EXPECT_EQ(p.constraint_count(), 1u);
    // One constraint pairs the last objective with each earlier one, so M objectives have M - 1.
    EXPECT_EQ(Dtlz9<5>::create(50).constraint_count(), 4u);
    EXPECT_EQ(Dtlz9<3>::create(30).nadir_point(), filled<3>(1.0));
    // x^0.1 summed per block.
    std::vector<double> x(9, 0.0);
    // Genes 3 to 5 form the second of three blocks, so both values land in objective index 1.
    x[3] = 0.5;
    x[4] = 0.25;
    const auto g = eval(Dtlz9<3>::create(9), x);
    EXPECT_NEAR(g.values[1], std::pow(0.5, 0.1) + std::pow(0.25, 0.1), 1e-15);
}

TEST(DtlzConstrained, ConstructionStops) {
    struct Case {
        std::function<void()> make;
        const char* message;
    };
    const Case cases[] = {
        {[] { (void)Dtlz8<3>::create(2); }, "DTLZ8 needs at least as many variables as objectives"},
        {[] { (void)Dtlz9<6>::create(5); }, "DTLZ9 needs at least as many variables as objectives"},
    };
    for (const Case& c : cases) expect_stops(c.make, c.message);
    // One gene per block is the smallest problem allowed.
    EXPECT_EQ(Dtlz8<3>::create(3).bounds().len(), 3u);
}

TEST(Dtlz8, Front) {
    // The points are compared by index, so their order is part of the test. The interior point
    // (1/6, 1/6, 1/3) meets every constraint with equality: 1 - 1/3 - 4/6 = 0 and 1 - 2/3 - 1/3 =
    // 0.
    const std::vector<Point<3>> five{{0, 0, 1}, {0.25, 0.75, 0}, {0.5, 0.5, 0}, {1.0 / 6, 1.0 / 6, 1.0 / 3},
                                     {0.75, 0.25, 0}};
    const auto p = Dtlz8<3>::create(30);
    for (std::uint64_t n = 1; n <= 5; ++n) {
        const auto front = front_of(p, n);
        ASSERT_EQ(front.size(), 5u);
        for (std::size_t i = 0; i < 5; ++i) expect_near<3>(front[i], five[i], 1e-16);
    }
    // For three objectives the closed form below gives 5 at l = 1 and 2 + 6 + 3 = 11 at l = 2, so
    // a request for 6 jumps to 11.
    EXPECT_EQ(front_of(p, 6).size(), 11u);
    EXPECT_EQ(front_of(Dtlz8<5>::create(50), 7).size(), 7u);
    EXPECT_TRUE(front_of(p, 0).empty());
    // The size is the first closed-form count at or above n.
    for (std::uint64_t n : {8u, 12u, 50u, 333u, 1000u}) {
        std::uint64_t l = 1;
        // For six objectives l = 1 gives 1 + 3 + 4 = 8, enough for n = 8, and l = 2 gives 2 + 6 +
        // 12 = 20, the size for n = 12. The arithmetic is unsigned, so m must be at least 2.
        auto count = [](std::uint64_t l, std::uint64_t m) { return l + (l + 1) * (l + 2) / 2 + (m - 2) * l * (l + 1) / 2; };
        while (count(l, 6) < n) ++l;
        EXPECT_EQ(front_of(Dtlz8<6>::create(60), n).size(), count(l, 6)) << n;
    }
}

TEST(Dtlz9, Front) {
    const auto p = Dtlz9<3>::create(30);
    expect_bits<3>(front_of(p, 1)[0], {1.0, 1.0, 0.0});
    const auto two = front_of(p, 2);
    ASSERT_EQ(two.size(), 2u);
    expect_bits<3>(two[0], {1.0, 1.0, 0.0});
    EXPECT_EQ(two[1][2], 1.0);
    // The second point is at the angle pi/2, whose cosine in doubles is about 6.1e-17. The tiny
    // value is kept, not snapped to zero.
    EXPECT_GT(two[1][0], 0.0);
    EXPECT_NEAR(two[1][0], 6.123233995736766e-17, 1e-30);
    // The front is a curve for six objectives too, so the sample has exactly n points instead of a
    // lattice count.
    EXPECT_EQ(front_of(Dtlz9<6>::create(60), 17).size(), 17u);
    EXPECT_TRUE(front_of(p, 0).empty());
}

}  // namespace
}  // namespace quorlane::multi::problems
