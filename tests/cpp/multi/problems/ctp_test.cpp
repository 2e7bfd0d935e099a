// The CTP problems: worked values against the published figures and a direct <cmath>
// evaluation, and CTP1's analytic front.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "multi/problems/ctp.hpp"
#include "multi/problems/ctp_test_support.hpp"
#include "multi/problems/mo_problem_test_support.hpp"

namespace quorlane::multi::problems::ctp_test {
namespace {

using namespace test_support;

// Checks the members built by make_ctp at chosen genomes: objectives and constraint values are
// compared with literals, and the ripple constraints of members 2 to 8 also with published_value
// over a grid. A constraint value above zero is a violation, and a genome's violation is the sum
// of the positive ones. The last test samples CTP1's front at several sizes and checks where the
// points fall on its three pieces.
constexpr double pi = 3.141592653589793;

// The published constraint in its own form, with the C library's functions.
double published_value(double theta, double a, double b, double c, double d, double e, double f1, double f2) {
    // The point is moved down by e and rotated by theta: u runs along the rotated axis, and lhs is
    // the offset from it that must reach the ripple's height.
    const double u = std::cos(theta) * f1 + std::sin(theta) * (f2 - e);
    const double lhs = std::cos(theta) * (f2 - e) - std::sin(theta) * f1;
    // The absolute value comes before the outer power because d may be 0.5, and pow of a negative
    // sine would then be NaN.
    return a * std::pow(std::abs(std::sin(b * pi * std::pow(u, c))), d) - lhs;
}

struct Worked {
    int member;
    std::vector<double> x;
    Point2 f;
    std::vector<double> values;  // the published approximations
    // Follows the digits kept in the values: 36.62 can only be held to 1e-2.
    double tol;
};

TEST(Ctp, WorkedValues) {
    const Worked cases[] = {
        {2, {1, 0}, {1, 0}, {0.2212}, 1e-4},
        {4, {0.5, 0.5}, {0.5, 0.63397}, {0.5729}, 1e-4},
        {6, {0, 0}, {0, 1}, {36.62}, 1e-2},
        {7, {1, 0}, {1, 0}, {-0.1544}, 1e-4},
        {8, {1, 0}, {1, 0}, {14.0998, -0.1564}, 1e-4},
        {1, {0, 0}, {0, 1}, {-0.142, -0.272}, 1e-12},
        {1, {1, 0}, {1, 0.36788}, {0.13162, 0.17414}, 1e-5},
    };
    for (const Worked& c : cases) {
        SCOPED_TRACE(c.member);
        const auto p = make_ctp(c.member);
        const auto f = eval(*p, c.x);
        expect_near(f.values, c.f, 1e-5);
        const auto values = p->constraints(c.x);
        EXPECT_TRUE(values.equalities.empty());
        ASSERT_EQ(values.inequalities.size(), c.values.size());
        // Both size checks assert, since the loop below indexes the two lists together.
        ASSERT_EQ(p->constraint_count(), c.values.size());
        double violation = 0.0;
        for (std::size_t k = 0; k < c.values.size(); ++k) {
            EXPECT_NEAR(values.inequalities[k], c.values[k], c.tol);
            // A satisfied constraint adds nothing: CTP8 at (1, 0) has 14.0998 and -0.1564, so its
            // violation is 14.0998 alone.
            violation += std::fmax(values.inequalities[k], 0.0);
        }
        EXPECT_EQ(f.violation, violation);
    }
    // Both constraints are broken here: 0.13162 + 0.17414 = 0.30576.
    EXPECT_NEAR(eval(Ctp1(), {1, 0}).violation, 0.30576, 1e-5);
}

TEST(Ctp, RippleValuesAgreeWithTheirPublishedForm) {
    // (θ, a, b, c, d, e) of each record, CTP8's two last.
    const double rows[][6] = {{-0.2 * pi, 0.2, 10, 1, 6, 1},  {-0.2 * pi, 0.1, 10, 1, 0.5, 1},
                              {-0.2 * pi, 0.75, 10, 1, 0.5, 1}, {-0.2 * pi, 0.1, 10, 2, 0.5, 1},
                              {0.1 * pi, 40, 0.5, 1, 2, -2},    {-0.05 * pi, 40, 5, 1, 6, 0},
                              {0.1 * pi, 40, 0.5, 1, 2, -2},    {-0.05 * pi, 40, 2, 1, 6, 0}};
    const double grid[] = {0.0, 0.13, 0.37, 0.5, 0.81, 1.0};
    for (int member = 2; member <= 8; ++member) {
        SCOPED_TRACE(member);
        const auto p = make_ctp(member);
        // The second gene reaches 10 from CTP6 on, so g = x2 + 1 spans 1 to 11 there and 1 to 2
        // before.
        const double high = member >= 6 ? 10.0 : 1.0;
        for (double x1 : grid) {
            for (double s : grid) {
                const std::vector<double> x = {x1, s * high};
                const double g = x[1] + 1.0;
                const double f2 = (1.0 - std::sqrt(x1 / g)) * g;
                const auto got = p->constraints(x).inequalities;
                for (std::size_t k = 0; k < got.size(); ++k) {
                    // Members 2 to 7 have one row each; CTP8 starts at row 6, and k = 1 takes it
                    // to row 7.
                    const double* r = rows[member - 2 + k];
                    EXPECT_NEAR(got[k], published_value(r[0], r[1], r[2], r[3], r[4], r[5], x1, f2), 1e-10);
                }
            }
        }
    }
}

TEST(Ctp, ExactZerosAndInvalidGenomes) {
    for (int member = 2; member <= 5; ++member) {
        const auto p = make_ctp(member);
        // Here f = (0, 1) and e = 1, so u and lhs are both zero and the ripple vanishes without
        // rounding.
        const auto f = eval(*p, {0, 0});
        expect_bits(f.values, {0.0, 1.0});
        expect_bits(std::array<double, 1>{f.violation}, {0.0});
        EXPECT_EQ(p->constraints(std::vector<double>{0, 0}).inequalities[0], 0.0);
    }
    for (int member = 1; member <= 8; ++member) {
        const auto p = make_ctp(member);
        expect_invalid(eval(*p, {std::nan(""), 0.5}));
        expect_invalid(eval(*p, {0.5, std::nan("")}));
    }
    EXPECT_EQ(ctp::integer_power(2.0, 0), 1.0);
    EXPECT_EQ(ctp::integer_power(-3.0, 5), -243.0);
    // A negative exponent gives the reciprocal: 1 / 8.
    EXPECT_EQ(ctp::integer_power(2.0, -3), 0.125);
}

TEST(Ctp, Ctp1Front) {
    const Ctp1 p;
    const auto three = front_of(p, 3);
    // Three points are one per piece, each at its piece's start, so the last is the second kink
    // and not the end at f1 = 1.
    ASSERT_EQ(three.size(), 3u);
    expect_near(three[0], {0, 1}, 1e-15);
    // On the curve at the kinks: exp(-f1) at the first, both outer terms at the second.
    expect_near(three[1], {0.33366, 0.71630}, 1e-5);
    EXPECT_NEAR(three[1][1], std::exp(-three[1][0]), 1e-15);
    EXPECT_NEAR(three[2][1], 0.728 * std::exp(-0.295 * three[2][0]), 1e-15);
    EXPECT_NEAR(three[2][1], 0.858 * std::exp(-0.541 * three[2][0]), 1e-15);
    expect_near(three[2], {0.66790, 0.59780}, 1e-5);
    const auto ten = front_of(p, 10);
    ASSERT_EQ(ten.size(), 10u);
    expect_near(ten[9], {1, 0.5420190}, 1e-7);
    EXPECT_EQ(ten[9][0], 1.0);
    EXPECT_NEAR(ten[4][0], three[1][0], 1e-15);  // pieces of 4, 3 and 3 points
    // The third piece starts at index 4 + 3 = 7.
    EXPECT_NEAR(ten[7][0], three[2][0], 1e-15);
    const auto one = front_of(p, 1);
    ASSERT_EQ(one.size(), 1u);
    expect_bits(one[0], {0.0, 1.0});
    expect_near(*p.ideal_point(), {0, 0.5420190}, 1e-7);
    expect_bits(*p.nadir_point(), {1.0, 1.0});
}

}  // namespace
}  // namespace quorlane::multi::problems
