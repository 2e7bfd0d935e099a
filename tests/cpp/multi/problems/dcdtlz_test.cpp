// The DC-DTLZ problems: feasible intervals, corner samples, ideal and nadir points,
// constraint values, construction checks and the worked front samples.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "internal_failure.hpp"
#include "multi/problems/dcdtlz.hpp"
#include "multi/problems/mo_problem_test_support.hpp"

namespace quorlane::multi::problems::dcdtlz_test {
namespace {

using namespace test_support;
using dcdtlz::DcDtlz;

// The label "DC" is a filler: ConstraintValues shows that name() is built from the family and
// base, not from this argument. Note that make takes the family first while create takes the base
// first. The default M + 4 variables are M - 1 position genes and five distance genes.
template <std::size_t M>
DcDtlz<M> make(DcFamily family, DcBase base, double a = 3.0, double b = 0.5, std::uint64_t variables = M + 4) {
    return DcDtlz<M>::create("DC", base, family, variables, a, b);
}

// The size check is an ASSERT because the loop indexes got by want's length. A failed ASSERT
// leaves this helper, not the test that called it.
void expect_intervals(const std::vector<dcdtlz::Interval>& got, const std::vector<dcdtlz::Interval>& want,
                      double tol) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].first, want[i].first, tol) << i;
        EXPECT_NEAR(got[i].second, want[i].second, tol) << i;
    }
}

TEST(DcDtlz, FeasibleIntervals) {
    // A position x is feasible where cos(a pi x) >= b. With a = 3 and b = 0.5 the angle 3 pi x may
    // run from 0 to pi/3, so x <= 1/9, and from 5 pi/3 to 7 pi/3, so x lies in 5/9 to 7/9. The
    // next stretch would start at 11/9, past the end of the gene's range.
    expect_intervals(dcdtlz::feasible_intervals(3, 0.5), {{0, 1.0 / 9}, {5.0 / 9, 7.0 / 9}}, 1e-15);
    // These literals are rounded to six digits, hence the loose tolerance; the closed form below
    // pins the same intervals to 1e-15.
    expect_intervals(dcdtlz::feasible_intervals(3, 0.9), {{0, 0.047855}, {0.618811, 0.714522}}, 1e-6);
    const double root = std::acos(0.9) / (3 * M_PI);
    expect_intervals(dcdtlz::feasible_intervals(3, 0.9), {{0, root}, {2.0 / 3 - root, 2.0 / 3 + root}}, 1e-15);
    // A negative b widens the intervals: acos(-0.5) = 2 pi/3 gives a half-width of 2/9 around 0
    // and around 2/3.
    expect_intervals(dcdtlz::feasible_intervals(3, -0.5), {{0, 2.0 / 9}, {4.0 / 9, 8.0 / 9}}, 1e-15);
    // With a = 2 the second interval is centred on x = 1 and is cut there, so the outer ends are
    // the range limits themselves and compare exactly.
    const auto tail = dcdtlz::feasible_intervals(2, 0.5);
    ASSERT_EQ(tail.size(), 2u);
    EXPECT_EQ(tail[0].first, 0.0);
    EXPECT_EQ(tail[1].second, 1.0);
    // Every bisected end is feasible, and a step past it is not.
    for (const auto& [start, end] : dcdtlz::feasible_intervals(3, 0.5)) {
        EXPECT_LE(0.5 - std::cos(3 * M_PI * start), 1e-15);
        EXPECT_LE(0.5 - std::cos(3 * M_PI * end), 1e-15);
    }
    // The grid steps by 1/100000: 1/9 lies between 11111 and 11112 steps, and 5/9 to 7/9 holds the
    // steps 55556 to 77777, which are 22222 positions.
    const auto grid = dcdtlz::feasible_grid(3, 0.5);
    EXPECT_EQ(grid.front(), 0.0);
    EXPECT_EQ(grid.size(), 11112u + 22222u);  // i <= 11111 and 55556 <= i <= 77777
}

// For DC1 and DC3 the ideal and nadir points follow from the lowest and highest feasible
// positions, here 0 and 7/9; the gap between 1/9 and 5/9 does not matter to them. On DTLZ1's line
// (x/2, (1 - x)/2) the two corners are (0, 1/2) and (7/18, 1/9), and the ideal and nadir points
// take the least and greatest value per objective.
TEST(DcDtlz, CornersIdealAndNadir) {
    const auto dc1 = make<2>(DcFamily::Dc1, DcBase::Dtlz1);
    const auto corners = dcdtlz::corner_sample<2>(dc1);
    ASSERT_EQ(corners.size(), 2u);
    expect_bits<2>(corners[0], {0.0, 0.5});
    expect_near<2>(corners[1], {7.0 / 18, 1.0 / 9}, 1e-15);
    expect_near<2>(*dc1.ideal_point(), {0.0, 1.0 / 9}, 1e-15);
    expect_near<2>(*dc1.nadir_point(), {7.0 / 18, 0.5}, 1e-15);
    // On DTLZ3's arc the position 7/9 becomes the angle 7 pi/18, and f1 falls as the position
    // grows, so the position 0 supplies the nadir's 1 and the ideal's 0.
    const auto dc1_3 = make<2>(DcFamily::Dc1, DcBase::Dtlz3, 3, 0.5, 11);
    expect_near<2>(*dc1_3.ideal_point(), {std::cos(7 * M_PI / 18), 0.0}, 1e-15);
    expect_near<2>(*dc1_3.nadir_point(), {1.0, std::sin(7 * M_PI / 18)}, 1e-15);
    // DC2 constrains g alone, and g = 0 satisfies it for b < 1, so the front stays the whole unit
    // sphere part even with an extreme a and b.
    const auto dc2 = make<4>(DcFamily::Dc2, DcBase::Dtlz3, 1e-300, 0.99);
    EXPECT_EQ(dc2.ideal_point(), filled<4>(0.0));
    EXPECT_EQ(dc2.nadir_point(), filled<4>(1.0));
    EXPECT_EQ(make<3>(DcFamily::Dc2, DcBase::Dtlz1).nadir_point(), filled<3>(0.5));
    // Five position genes, each at its low or high end, give 2^5 = 32 corners.
    EXPECT_EQ(dcdtlz::corner_sample<6>(make<6>(DcFamily::Dc3, DcBase::Dtlz3)).size(), 32u);
}

// The first part keeps the five distance genes at 0.5, which makes g = 0, so the expected values
// depend on b and the two position genes alone.
TEST(DcDtlz, ConstraintValues) {
    std::vector<double> x(7, 0.5);
    x[0] = 0.1;
    x[1] = 0.6;
    const auto dc1 = make<3>(DcFamily::Dc1, DcBase::Dtlz1);
    const auto dc2 = make<3>(DcFamily::Dc2, DcBase::Dtlz1);
    const auto dc3 = make<3>(DcFamily::Dc3, DcBase::Dtlz1);
    // p1 = 0.5 - cos(0.3 pi) is about -0.088 and p2 = 0.5 - cos(1.8 pi) about -0.309. Negative
    // means satisfied: 0.1 lies below 1/9 and 0.6 between 5/9 and 7/9.
    const double p1 = 0.5 - std::cos(3 * M_PI * 0.1), p2 = 0.5 - std::cos(3 * M_PI * 0.6);
    // g = 0: DC2's two values are b - 1; DC1 and DC3 depend on the position genes.
    EXPECT_EQ(dc2.constraints(x).inequalities, (std::vector<double>{-0.5, -0.5}));
    ASSERT_EQ(dc1.constraints(x).inequalities.size(), 1u);
    EXPECT_NEAR(dc1.constraints(x).inequalities[0], p1, 1e-15);
    // DC3 has one value per position gene and then one for g, in that order; the last is b -
    // cos(0) = -0.5 here.
    const auto g3 = dc3.constraints(x).inequalities;
    ASSERT_EQ(g3.size(), 3u);
    EXPECT_NEAR(g3[0], p1, 1e-15);
    EXPECT_NEAR(g3[1], p2, 1e-15);
    EXPECT_EQ(g3[2], -0.5);
    EXPECT_EQ(eval(dc3, x).violation, 0.0) << "0.1 and 0.6 are feasible positions";
    // Away from the front: g from the distance genes.
    std::vector<double> far(7, 0.5);
    // Index 4 is a distance gene, as the genes 0 and 1 are the positions. Its term is 0.25 -
    // cos(10 pi) = -0.75 and the other four give -1 each, so g = 100 (5 - 0.75 - 4) = 25.
    far[4] = 0.0;
    double g = 100 * (5 + (0.25 - std::cos(-0.5 * 20 * M_PI)) - 4);
    const auto v2 = dc2.constraints(far).inequalities;
    // With g = 25 the first value is 0.5 - cos(75 pi) = 1.5. The tolerance is wider than for the
    // second value because the factor 3 pi enlarges rounding errors in g before the cosine is
    // taken.
    EXPECT_NEAR(v2[0], 0.5 - std::cos(3 * M_PI * g), 1e-9);
    EXPECT_NEAR(v2[1], 0.5 - std::exp(-g), 1e-15);
    const auto f = eval(dc2, far);
    // The violation is the sum of the positive parts, here about 1.5 + 0.5 = 2; a satisfied
    // constraint cannot offset a broken one.
    EXPECT_NEAR(f.violation, std::max(0.0, v2[0]) + std::max(0.0, v2[1]), 1e-15);
    EXPECT_NEAR(f.values[2], (g + 1) * 0.5 * 0.5, 1e-12);
    // The declared count must match the length of the returned list: 1, 2 and 3 values for DC1,
    // DC2 and DC3 with three objectives.
    for (std::size_t m : {1u, 2u, 3u}) {
        const auto& p = m == 1 ? dc1 : m == 2 ? dc2 : dc3;
        EXPECT_EQ(p.constraint_count(), p.constraints(x).inequalities.size());
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Changes x in place, so this has to follow the checks that use the feasible genome.
    // std::max(0.0, nan) is 0.0, so a plain sum of positive parts would hide the NaN.
    x[5] = nan;
    expect_invalid(eval(dc3, x));
    EXPECT_EQ(make<3>(DcFamily::Dc3, DcBase::Dtlz3).name(), "DC3-DTLZ3");
    EXPECT_EQ(make<5>(DcFamily::Dc2, DcBase::Dtlz1).name(), "DC2-DTLZ1");
}

TEST(DcDtlz, Construction) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::function<void()> make;
        const char* message;
    };
    // Cases with several bad arguments fix the order of the checks: too few variables is reported
    // before a, and a before b. Zero of either sign fails "above 0", and b = 1 is refused because
    // the range is open.
    const Case cases[] = {
        {[] { (void)DcDtlz<3>::create("DC1-DTLZ1", DcBase::Dtlz1, DcFamily::Dc1, 2, 3, 0.5); },
         "DC1-DTLZ1 needs at least as many variables as objectives"},
        {[] { (void)DcDtlz<3>::create("DC2-DTLZ3", DcBase::Dtlz3, DcFamily::Dc2, 2, 0, 2); },
         "DC2-DTLZ3 needs at least as many variables as objectives"},
        {[] { (void)DcDtlz<2>::create("DC3-DTLZ1", DcBase::Dtlz1, DcFamily::Dc3, 6, 0, 2); },
         "DC3-DTLZ1 needs a finite a above 0"},
        {[] { (void)DcDtlz<2>::create("DC3-DTLZ1", DcBase::Dtlz1, DcFamily::Dc3, 6, -0.0, 0.5); },
         "DC3-DTLZ1 needs a finite a above 0"},
        {[=] { (void)DcDtlz<2>::create("DC1-DTLZ3", DcBase::Dtlz3, DcFamily::Dc1, 6, inf, 0.5); },
         "DC1-DTLZ3 needs a finite a above 0"},
        {[=] { (void)DcDtlz<2>::create("DC1-DTLZ3", DcBase::Dtlz3, DcFamily::Dc1, 6, nan, 0.5); },
         "DC1-DTLZ3 needs a finite a above 0"},
        {[] { (void)DcDtlz<2>::create("DC1-DTLZ1", DcBase::Dtlz1, DcFamily::Dc1, 6, 3, 1.0); },
         "DC1-DTLZ1 needs a finite b between -1 and 1"},
        {[=] { (void)DcDtlz<2>::create("DC1-DTLZ1", DcBase::Dtlz1, DcFamily::Dc1, 6, 3, nan); },
         "DC1-DTLZ1 needs a finite b between -1 and 1"},
    };
    for (const Case& c : cases) expect_stops(c.make, c.message);
    // The smallest positive double is still above 0, so a has no hidden lower limit, and both
    // arguments must come back unchanged.
    const double tiny = std::numeric_limits<double>::denorm_min();
    EXPECT_EQ(make<2>(DcFamily::Dc1, DcBase::Dtlz1, tiny, -0.999).a(), tiny);
    EXPECT_EQ(make<2>(DcFamily::Dc1, DcBase::Dtlz1, tiny, -0.999).b(), -0.999);
    // As many variables as objectives is the least allowed: three position genes and one distance
    // gene.
    EXPECT_EQ(make<4>(DcFamily::Dc3, DcBase::Dtlz3, 3, 0.5, 4).bounds().len(), 4u);
}

// DC2's constraints hold at g = 0, so these are the fronts of the plain base problems. Two
// objectives give exactly n points.
TEST(DcDtlz, UnconstrainedFronts) {
    const auto dc2 = make<2>(DcFamily::Dc2, DcBase::Dtlz1, 3, 0.9);
    expect_points<2>(front_of(dc2, 1), {{0, 0.5}}, 0);
    expect_points<2>(front_of(dc2, 2), {{0, 0.5}, {0.5, 0}}, 0);
    expect_points<2>(front_of(dc2, 5), {{0, 0.5}, {0.125, 0.375}, {0.25, 0.25}, {0.375, 0.125}, {0.5, 0}}, 0);
    expect_points<2>(front_of(make<2>(DcFamily::Dc2, DcBase::Dtlz3), 3),
                     {{0, 1}, {0.7071067811865475, 0.7071067811865475}, {1, 0}}, 0);
    // The lattice with two divisions, scaled to a sum of 0.5. With three objectives one division
    // gives 3 points, two give 6 and three give 10, so asking for 4 or 6 yields these six and
    // asking for 7 yields ten.
    const std::vector<Point<3>> six{{0, 0, 0.5}, {0, 0.25, 0.25}, {0, 0.5, 0}, {0.25, 0, 0.25}, {0.25, 0.25, 0}, {0.5, 0, 0}};
    const auto dc2_3 = make<3>(DcFamily::Dc2, DcBase::Dtlz1, 3, 0.9);
    expect_points<3>(front_of(dc2_3, 4), six, 0);
    expect_points<3>(front_of(dc2_3, 6), six, 0);
    EXPECT_EQ(front_of(dc2_3, 7).size(), 10u);
    expect_points<3>(front_of(make<3>(DcFamily::Dc2, DcBase::Dtlz3), 1), {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}}, 0);
    // Six objectives give 6 points with one division and 21 with two, and the count is rounded up
    // to the first that suffices.
    EXPECT_EQ(front_of(make<6>(DcFamily::Dc2, DcBase::Dtlz3), 4).size(), 6u);
    EXPECT_EQ(front_of(make<6>(DcFamily::Dc2, DcBase::Dtlz1), 7).size(), 21u);
}

// With two objectives there is a single position gene, so DC1 and DC3 constrain the front alike.
// The expected points are the feasible ones nearest to an even split of the positions 0 to 7/9:
// for n = 3 the split 7/18 falls in the gap and 5/9 is nearer than 1/9; for n = 4 the splits 7/27
// and 14/27 go to 1/9 and 5/9.
TEST(DcDtlz, TwoObjectiveCurve) {
    for (DcFamily family : {DcFamily::Dc1, DcFamily::Dc3}) {
        const auto p = make<2>(family, DcBase::Dtlz1);
        expect_points<2>(front_of(p, 1), {{0, 0.5}}, 0);
        expect_points<2>(front_of(p, 2), {{0, 0.5}, {7.0 / 18, 1.0 / 9}}, 1e-15);
        expect_points<2>(front_of(p, 3), {{0, 0.5}, {5.0 / 18, 2.0 / 9}, {7.0 / 18, 1.0 / 9}}, 1e-15);
        expect_points<2>(front_of(p, 4), {{0, 0.5}, {1.0 / 18, 4.0 / 9}, {5.0 / 18, 2.0 / 9}, {7.0 / 18, 1.0 / 9}},
                         1e-15);
    }
    for (DcBase base : {DcBase::Dtlz1, DcBase::Dtlz3}) {
        const auto dc1 = make<2>(DcFamily::Dc1, base, 2.5, 0.3, 11);
        const auto dc3 = make<2>(DcFamily::Dc3, base, 2.5, 0.3, 11);
        for (std::uint64_t n : {7u, 1000u}) {
            const auto sample = front_of(dc1, n);
            EXPECT_EQ(sample, front_of(dc3, n));
            ASSERT_EQ(sample.size(), n);
            // Ordered by the first objective, with equality allowed because neighbouring picks may
            // coincide.
            for (std::size_t i = 1; i < sample.size(); ++i) EXPECT_LE(sample[i - 1][0], sample[i][0]);
        }
    }
    // More points than distinct candidates repeat points.
    const auto many = front_of(make<2>(DcFamily::Dc1, DcBase::Dtlz1), 200000);
    EXPECT_EQ(many.size(), 200000u);
}

TEST(DcDtlz, LatticeFronts) {
    const auto dc1 = make<3>(DcFamily::Dc1, DcBase::Dtlz1);
    // DC1 limits the first position gene alone, so the second still runs from 0 to 1. A first gene
    // of 0 gives (0, 0, 1/2) whatever the second is, which leaves three distinct corners.
    const std::vector<Point<3>> corners{{0, 0, 0.5}, {0, 7.0 / 18, 1.0 / 9}, {7.0 / 18, 0, 1.0 / 9}};
    expect_points<3>(front_of(dc1, 1), corners, 1e-15);
    auto four = corners;
    // The added points come from the lattice with three divisions. There f3 = 1/6 means a first
    // gene of 2/3, which is feasible, while f3 = 0 and f3 = 1/3 mean 1 and 1/3, which are not. The
    // corners stay in the sample, so n = 4 returns six points.
    four.insert(four.end(), {{0, 1.0 / 3, 1.0 / 6}, {1.0 / 6, 1.0 / 6, 1.0 / 6}, {1.0 / 3, 0, 1.0 / 6}});
    expect_points<3>(front_of(dc1, 4), four, 1e-15);
    const auto dc3 = make<3>(DcFamily::Dc3, DcBase::Dtlz1);
    // DC3 also limits the second gene to at most 7/9, so the third corner has f1 = 7/9 * 7/9 / 2 =
    // 49/162 and f2 = 7/9 * 2/9 / 2 = 7/81.
    const std::vector<Point<3>> dc3_corners{{0, 0, 0.5}, {0, 7.0 / 18, 1.0 / 9}, {49.0 / 162, 7.0 / 81, 1.0 / 9}};
    expect_points<3>(front_of(dc3, 1), dc3_corners, 1e-15);
    auto dc3_four = dc3_corners;
    // Of the three lattice points added for DC1 this one has a second gene of 0. The others need
    // 1/2 and 1, both infeasible.
    dc3_four.push_back({0, 1.0 / 3, 1.0 / 6});
    expect_points<3>(front_of(dc3, 4), dc3_four, 1e-15);
    // The all-low corner once, first.
    const auto six = front_of(make<6>(DcFamily::Dc1, DcBase::Dtlz1), 30);
    expect_bits<6>(six[0], {0, 0, 0, 0, 0, 0.5});
    for (std::size_t i = 1; i < six.size(); ++i) EXPECT_NE(six[i], six[0]);
}

TEST(DcDtlz, NearDuplicates) {
    // The third candidate is within 1e-12 of the first and goes, the fourth is 3e-12 from the
    // second and stays, and the last repeats the second exactly without being next to it. The
    // first of a group is kept and the order is preserved.
    const std::vector<Point<3>> candidates{
        {0.5, 0.2, 0.1}, {0.1, 0.2, 0.3}, {0.5 + 9e-13, 0.2 - 5e-13, 0.1}, {0.1, 0.2 + 3e-12, 0.3}, {0.1, 0.2, 0.3}};
    const auto kept = dcdtlz::without_near_duplicates<3>(candidates);
    EXPECT_EQ(kept, (std::vector<Point<3>>{candidates[0], candidates[1], candidates[3]}));
}

}  // namespace
}  // namespace quorlane::multi::problems
