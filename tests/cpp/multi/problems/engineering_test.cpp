// The multi-objective engineering problems: worked values at their extreme designs and
// corners, the evaluation shape (infinities carried, 0/0 invalid, +0 violation), the
// truss fronts' pieces, and the water resource plan's grid sizes.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "multi/problems/engineering.hpp"
#include "multi/problems/mo_problem_test_support.hpp"

namespace quorlane::multi::problems {
namespace {

using namespace test_support;

// Checks the multi-objective engineering designs by evaluating hand-picked designs and comparing
// objectives, total violation and single constraint values with known numbers. Most tests build a
// problem, run it through the shared eval and front_of helpers, and compare with expect_bits where
// the exact double matters or expect_near where rounding may differ. A constraint value above zero
// counts as violated, and the violation adds up those excesses. Front samples are checked by
// shape: which piece each point lies on, how many points come back, and whether any point
// dominates another. The tests share only constants and one helper predicate, so they can run in
// any order.
constexpr double sqrt2 = 1.4142135623730951;
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(Engineering, TrussValues) {
    const TwoBarTruss two;
    const MultiFitness f = eval(two, {0.01, 0.01, 3});
    // With the third variable at 3, the first bar's length is sqrt(16 + 9) = 5 and the second's
    // sqrt(1 + 9), so 0.01 * 5 gives the 0.05.
    EXPECT_NEAR(f.values[0], 0.05 + 0.01 * std::sqrt(10.0), 1e-16);
    EXPECT_EQ(f.values[1], 8432.74042711568);
    EXPECT_EQ(f.violation, 0.0);
    EXPECT_FALSE(std::signbit(f.violation));
    // A bar of no section: infinite stress, carried, not invalid.
    const MultiFitness open = eval(two, {0, 0.01, 3});
    EXPECT_EQ(open.values[1], inf);
    EXPECT_EQ(open.violation, inf);
    EXPECT_FALSE(std::isnan(open.values[0]));
    // The one constraint is the second objective minus the limit of 100000, here about -91567, so
    // a feasible design has a negative value.
    EXPECT_EQ(two.constraints(std::vector<double>{0.01, 0.01, 3}).inequalities,
              std::vector<double>{8432.74042711568 - 100000});
    // With both sections zero the first objective is exactly +0 while the second stays infinite; a
    // NaN here would mark the design as invalid instead of merely infeasible.
    const MultiFitness none = eval(two, {0, 0, 3});
    expect_bits(none.values, {0.0, inf});
    EXPECT_EQ(none.violation, inf);

    const FourBarTruss four;
    // These two designs are the extremes of the front: TrussFronts expects the same two value
    // pairs as the first and last of its hundred points.
    expect_bits(eval(four, {1, sqrt2, sqrt2, 1}).values, {1400.0, 0.04});
    expect_bits(eval(four, {3, 3, sqrt2, 3}).values, {3048.528137423857, 0.0027614237491539674});
    EXPECT_EQ(four.constraint_count(), 0u);
    EXPECT_TRUE(four.constraints(std::vector<double>{1, 2, 2, 1}).inequalities.empty());
}

TEST(Engineering, ScaleToBoxAndArcLength) {
    const Point2 lo = {0.004, 8432.74042711568}, hi = {0.05138701197773616, 100000};
    // The input's extremes must land on the corners of the box: (0, 1) becomes lowest first value
    // with highest second value, and (1, 0) the reverse. The bitwise comparison pins the rounding
    // of the mapping as well.
    const auto mapped = engineering::scale_to_box({{0, 1}, {1, 0}}, lo, hi);
    expect_bits(mapped[0], {0.004, 100000.0});
    expect_bits(mapped[1], {0.051387011977736166, 8432.74042711568});
    EXPECT_TRUE(engineering::scale_to_box({}, lo, hi).empty());

    // A quarter circle: equal fractions of the length are equal angles.
    const engineering::Curve arc = [](double u) {
        return Point2{std::cos(u * M_PI / 2), std::sin(u * M_PI / 2)};
    };
    // Fraction 0 must return the start of the curve bit for bit, while later fractions depend on a
    // numerically measured length and get a tolerance.
    expect_bits(engineering::arc_length_point(arc, 0.0), arc(0.0));
    expect_near(engineering::arc_length_point(arc, 1.0), arc(1.0), 1e-15);
    expect_near(engineering::arc_length_point(arc, 0.5), {std::sqrt(0.5), std::sqrt(0.5)}, 1e-7);
    // A curve that dwells at its start: the fraction still measures length.
    const engineering::Curve slow = [](double u) { return Point2{u * u, 0}; };
    // The point at a quarter of the length is (0.25, 0), reached at u = 0.5. Using the fraction
    // directly as u would give 0.0625.
    expect_near(engineering::arc_length_point(slow, 0.25), {0.25, 0}, 1e-9);
}

// Whether a point of the two-bar truss front lies on its first piece, f1 f2 = 400 with
// f2 above the piece's end 4000 sqrt 5, where the second piece starts.
bool on_hyperbola(const Point2& p) {
    // 4000 sqrt 5 is about 8944.27, so the first piece ends near f1 = 400 / 8944.27 = 0.0447. The
    // 1e-3 margin keeps a point at the joint itself out of the first piece.
    return std::abs(p[0] * p[1] - 400) < 1e-6 && p[1] > 4000 * std::sqrt(5.0) + 1e-3;
}

TEST(Engineering, TrussFronts) {
    const TwoBarTruss two;
    const auto hundred = front_of(two, 100);
    ASSERT_EQ(hundred.size(), 100u);
    // Points come in order of rising f1: indices 0 to 91 lie on the hyperbola and the remaining
    // eight on the second piece.
    for (std::size_t i = 0; i < 100; ++i) EXPECT_EQ(on_hyperbola(hundred[i]), i < 92) << i;
    // The front starts where the stress meets its limit of 100000, and 0.004 * 100000 = 400 puts
    // that point on the hyperbola.
    expect_bits(hundred[0], {0.004, 100000.0});
    expect_near(hundred[99], {0.05138701197773616, 8432.74042711568}, 1e-9);
    const auto five = front_of(two, 5);
    ASSERT_EQ(five.size(), 5u);
    // With only five points none falls on the short second piece, so a small sample need not reach
    // the far end of the front. The order must still be strict: f1 rises while f2 falls.
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_TRUE(on_hyperbola(five[i])) << i;
        if (i > 0) {
            EXPECT_GT(five[i][0], five[i - 1][0]);
            EXPECT_LT(five[i][1], five[i - 1][1]);
        }
    }
    // Asking for zero points gives a present but empty sample, which differs from a problem that
    // has no sampled front and returns no value.
    EXPECT_TRUE(two.optimal_front(0)->empty());
    EXPECT_TRUE(mutually_nondominated(hundred));

    // The four-bar pieces end at f1 = 1482.84... (s = sqrt 2) and 2697.06... (s = 3).
    const FourBarTruss four;
    // 2.0000000000000004 is sqrt2 * sqrt2 in doubles. The sum in brackets is about 7.41421, and
    // 200 times that is 1482.84.
    const double end1 = 200 * (sqrt2 + (2.0000000000000004 + (sqrt2 * sqrt2 + 2)));
    const double end2 = eval(four, {3 / sqrt2, 3, sqrt2, 3}).values[0];
    const auto count = [&](const std::vector<Point2>& front) {
        std::array<int, 3> pieces{};
        // A point within 1e-6 of a joint is counted in the later piece, because it is not clearly
        // below the joint. This keeps rounding from moving a joint between counts.
        for (const Point2& p : front) ++pieces[p[0] < end1 - 1e-6 ? 0 : p[0] < end2 - 1e-6 ? 1 : 2];
        return pieces;
    };
    const auto four100 = front_of(four, 100);
    // The three counts add up to the hundred points requested: 11 + 74 + 15.
    EXPECT_EQ(count(four100), (std::array<int, 3>{11, 74, 15}));
    expect_near(four100[0], {1400.0, 0.04}, 1e-12);
    expect_near(four100[99], {3048.528137423857, 0.0027614237491539674}, 1e-9);
    const auto four5 = front_of(four, 5);
    // The single point counted in the third piece is the joint at f1 = 2697.06 itself, as the next
    // check shows. Five points therefore reach neither extreme of the front.
    EXPECT_EQ(count(four5), (std::array<int, 3>{0, 4, 1}));
    expect_near(four5[4], eval(four, {3 / sqrt2, 3, sqrt2, 3}).values, 1e-9);
    EXPECT_TRUE(mutually_nondominated(four100));
}

TEST(Engineering, WeldedBeamSpeedReducerDiscBrake) {
    const MultiWeldedBeam beam;
    // Two designs from opposite ends of the trade-off: the first is cheap and bends more, the
    // second costs about fifteen times as much and bends far less.
    const std::vector<double> a = {0.24436895344837853, 6.218606918428453, 8.29147176971324, 0.24436895344837922};
    const std::vector<double> b = {1.7345105868939485, 0.4790053274385754, 10, 5};
    expect_bits(eval(beam, a).values, {2.3811341168918188, 0.01575916439153145});
    const MultiFitness fb = eval(beam, b);
    expect_bits(fb.values, {36.42124539246574, 0.00043903999999999997});
    EXPECT_EQ(fb.violation, 0.0);
    const std::vector<double> square = {1, 5, 5, 1};
    expect_near(eval(beam, square).values, {10.094, 0.0175616}, 1e-3);
    const auto g = beam.constraints(square).inequalities;
    ASSERT_EQ(g.size(), 4u);
    // The first and last variables are equal here, which puts the third constraint exactly on its
    // limit. Exact equality is expected, so no rounding may creep into that difference.
    EXPECT_EQ(g[2], 0.0);

    const MultiSpeedReducer reducer;
    // The third variable is rounded to a whole number before use: 17.5 must evaluate like 18, and
    // 17.4999 like 17.
    const std::vector<double> half = {3, 0.75, 17.5, 7.5, 7.5, 3.2, 5.2}, whole = {3, 0.75, 18, 7.5, 7.5, 3.2, 5.2},
                              below = {3, 0.75, 17.4999, 7.5, 7.5, 3.2, 5.2}, low = {3, 0.75, 17, 7.5, 7.5, 3.2, 5.2};
    expect_bits(eval(reducer, half).values, eval(reducer, whole).values);
    expect_bits(eval(reducer, below).values, eval(reducer, low).values);
    const std::vector<double> ra = {3.5, 0.7, 17, 7.3, 7.400000000000013, 3.168758048542292, 5.0};
    const MultiFitness fa = eval(reducer, ra);
    EXPECT_EQ(fa.violation, 0.0);
    // The second objective sits just under 1300 and the design is still feasible, so the pair of
    // bounds pins this design to within 1e-9 of that value.
    EXPECT_LT(fa.values[1], 1300.0);
    EXPECT_GT(fa.values[1], 1300.0 - 1e-9);
    const std::vector<double> corner = {2.6, 0.7, 17, 7.3, 7.3, 2.9, 5.0};
    EXPECT_NEAR(eval(reducer, corner).violation, 397.359, 1e-3);
    const auto rg = reducer.constraints(corner).inequalities;
    ASSERT_EQ(rg.size(), 11u);
    // The two index lists together cover the eleven constraints once each, so a constraint that
    // moves or changes sign at this corner is noticed.
    for (std::size_t k : {0, 1, 6, 8, 9}) EXPECT_GT(rg[k], 0.0) << k;
    for (std::size_t k : {2, 3, 4, 5, 7, 10}) EXPECT_LE(rg[k], 0.0) << k;
    EXPECT_EQ(MultiSpeedReducer::bounds_of().len(), 7u);

    const DiscBrake brake;
    const std::vector<double> da = {55, 75, 3000, 2};
    const MultiFitness fd = eval(brake, da);
    expect_bits(fd.values, {0.12739999999999999, 16.65492498369211});
    // The first two variables differ by exactly 20, which puts the first constraint on its limit.
    // A value of zero counts as met, so the violation stays 0.
    EXPECT_EQ(brake.constraints(da).inequalities[0], 0.0);
    EXPECT_EQ(fd.violation, 0.0);
    const MultiFitness many = eval(brake, {55, 75, 1000, 20});
    // An infeasible design is still evaluated: its objectives are finite and only the violation,
    // exactly 22.5, tells it apart.
    EXPECT_EQ(many.violation, 22.5);
    expect_near(many.values, {2.4206, 4.9964775}, 1e-6);
    // The fourth variable is rounded too, and 2.5 must go up to 3. Rounding halves to even would
    // give 2 here, a difference that 17.5 in the speed reducer cannot reveal, since both rules
    // give 18.
    expect_bits(eval(brake, {60, 90, 1500, 2.5}).values, eval(brake, {60, 90, 1500, 3}).values);
    expect_bits(eval(brake, {60, 90, 1500, 2.4999}).values, eval(brake, {60, 90, 1500, 2}).values);
    // Equal first and second variables make the evaluation invalid: both objectives must be NaN
    // and the violation +0. Invalid designs are thus recognised by their values, not by their
    // violation.
    expect_invalid(eval(brake, {70, 70, 2000, 5}));
    EXPECT_EQ(DiscBrake::bounds_of().len(), 4u);
}

TEST(Engineering, ThreeObjectiveDesigns) {
    const MultiCarSideImpact car;
    const std::vector<double> a = {0.5, 1.2257323232323225, 0.5, 1.2071108585858576, 0.875, 0.8841891204880524, 0.4};
    EXPECT_NEAR(eval(car, a).values[0], 23.585657980780084, 1e-12);
    const std::vector<double> b = {1.4459121001649258, 1.35, 1.5, 1.5, 1.1177963245197091, 0.4624154175188812,
                                   1.1147723703632886};
    // The second objective written out with 1.35 and 1.5 from the design: 4.72 - 0.75 - 0.38475 =
    // 3.58525.
    EXPECT_NEAR(eval(car, b).values[1], 4.72 - 0.5 * 1.5 - 0.19 * 1.35 * 1.5, 1e-12);
    EXPECT_NEAR(eval(car, b).values[1], 3.58525, 1e-12);
    // The ideal point joins the best value of each objective separately: the first comes from
    // design a and the second from design b, so no single design here reaches it.
    expect_near(*car.ideal_point(), {23.585657980780084, 3.58525, 10.61064375}, 1e-9);
    EXPECT_EQ(car.constraints(a).inequalities.size(), 10u);
    // Nadir and front are reported as absent, not as empty values, so callers must test the
    // optional before reading it.
    EXPECT_FALSE(car.nadir_point().has_value());
    EXPECT_FALSE(car.optimal_front(10).has_value());

    const RocketInjector rocket;
    const MultiFitness zero = eval(rocket, {0, 0, 0, 0});
    // At the origin only the constant terms of the three objectives remain, which makes a changed
    // constant show up directly.
    expect_bits(zero.values, {0.692, 0.37, 0.153});
    EXPECT_EQ(zero.violation, 0.0);
    EXPECT_FALSE(std::signbit(zero.violation));
    // Objectives may be negative; this value is also the second entry of the ideal point checked
    // next.
    EXPECT_NEAR(eval(rocket, {1, 1, 1, 0}).values[1], -0.4315, 1e-12);
    expect_near(*rocket.ideal_point(), {0.008893413911060317, -0.4315, 0.00488}, 1e-12);

    const VehicleCrashworthiness crash;
    EXPECT_EQ(eval(crash, {1, 1, 1, 1, 1}).values[0], 1661.7078224999998);
    // The first entry is exactly the value of the all-ones design evaluated above.
    expect_near(*crash.ideal_point(), {1661.7078224999998, 6.1428, 0.03939999999999995}, 1e-12);
    // A NaN in the input must spread to the whole result, even though the other four variables are
    // valid.
    expect_invalid(eval(crash, {1, std::nan(""), 1, 1, 1}));

    const MarineDesign marine;
    const std::vector<double> ma = {193.86, 32.31, 15.728571428571431, 11.71, 0.6808788240227183, 14};
    EXPECT_EQ(eval(marine, ma).violation, 0.0);
    const auto ga = marine.constraints(ma).inequalities;
    ASSERT_EQ(ga.size(), 9u);
    // 193.86 / 32.31 is 6, the limit of the first constraint, so this design lies on it up to
    // rounding.
    EXPECT_NEAR(ga[0], 0.0, 1e-15);
    // The fifth constraint compares the fourth variable with 0.7 times the third plus 0.7: here
    // 0.7 * 15.72857 + 0.7 = 11.71, so it is on the limit too.
    EXPECT_NEAR(ga[4], 0.0, 1e-14);
    const std::vector<double> mb = {150.72642745981346, 25.121071243302243, 13.841434387783172, 10.38900407144822,
                                    0.75, 14};
    const auto gb = marine.constraints(mb).inequalities;
    // The sixth constraint must be met, but by less than one unit, so the design lies just inside
    // this limit.
    EXPECT_LE(gb[5], 0.0);
    EXPECT_GT(gb[5], -1.0);
    const std::vector<double> lower = {150, 20, 10, 8, 0.63, 14};
    const auto gl = marine.constraints(lower).inequalities;
    // The same fifth constraint, now broken: 8 - (0.7 * 10 + 0.7) = 0.3.
    EXPECT_NEAR(gl[4], 0.3, 1e-12);
    EXPECT_GT(gl[5], 0.0);
    // The violation equals these two excesses alone, so the other seven constraints must add
    // nothing.
    EXPECT_NEAR(eval(marine, lower).violation, gl[4] + gl[5], 1e-9);
    const std::vector<double> upper = {274.32, 32.31, 25, 11.71, 0.75, 18};
    const auto gu = marine.constraints(upper).inequalities;
    // The third and ninth constraints exceed their limits by 4.426 and 2.715, together about
    // 7.141, which accounts for the whole violation checked below.
    EXPECT_NEAR(gu[2], 4.426, 1e-3);
    EXPECT_NEAR(gu[8], 2.715, 1e-3);
    EXPECT_NEAR(eval(marine, upper).violation, 7.1416, 1e-4);
    EXPECT_LT(eval(marine, upper).values[2], 0.0);  // the freight, negated
}

// Each citation ends with its year, title, venue and pages; the DOI link follows it.
TEST(Engineering, References) {
    // Compares only the end of the citation, so the author list is not covered, but requires the
    // complete link to match.
    const auto check = [](const auto& problem, std::string_view tail, std::string_view doi) {
        const std::string_view text = problem.reference();
        EXPECT_TRUE(text.ends_with(tail)) << text;
        EXPECT_EQ(problem.reference_url(), std::string("https://doi.org/") + std::string(doi));
    };
    check(TwoBarTruss(), "(2000). Mechanical component design for multiple objectives using elitist non-dominated "
                         "sorting GA. Parallel Problem Solving from Nature (PPSN VI), LNCS 1917: 859-868.",
          "10.1007/3-540-45356-3_84");
    check(MultiWeldedBeam(), "LNCS 1917: 859-868.", "10.1007/3-540-45356-3_84");
    check(DiscBrake(), "(1995). A new method to solve generalized multicriteria optimization problems using the simple "
                       "genetic algorithm. Structural Optimization 10(2): 94-99.",
          "10.1007/BF01743536");
    check(MultiSpeedReducer(), "Structural and Multidisciplinary Optimization 23(3): 204-213.", "10.1007/s00158-002-0178-2");
    check(FourBarTruss(), "Progress in Astronautics and Aeronautics 150, AIAA: 209-249.",
          "10.2514/5.9781600866234.0209.0249");
    check(MultiCarSideImpact(), "IEEE Transactions on Evolutionary Computation 18(4): 602-622.",
          "10.1109/TEVC.2013.2281534");
    check(RocketInjector(), "41st AIAA Aerospace Sciences Meeting, AIAA paper 2003-296.", "10.2514/6.2003-296");
    check(VehicleCrashworthiness(), "Structural and Multidisciplinary Optimization 35(6): 561-569.",
          "10.1007/s00158-007-0163-x");
    check(MarineDesign(), "Journal of Ship Research 48(1): 61-76.", "10.5957/jsr.2004.48.1.61");
    check(WaterResourcePlanning(), "(1980). A tradeoff cut approach to multiple objective optimization. Operations "
                                   "Research 28(6): 1424-1435.",
          "10.1287/opre.28.6.1424");
}

TEST(Engineering, WaterResourcePlanning) {
    const WaterResourcePlanning water;
    const std::vector<double> low = {0.01, 0.01, 0.01};
    const auto g = water.constraints(low).inequalities;
    ASSERT_EQ(g.size(), 7u);
    EXPECT_NEAR(g[0], 12.8694, 1e-4);
    EXPECT_NEAR(g[1], 1.97222, 1e-5);
    for (std::size_t k : {2, 3, 4, 6}) EXPECT_GT(g[k], 0.0) << k;
    EXPECT_LE(g[5], 0.0);
    // Recomputes the violation from its definition: positive constraint values are added, and a
    // met constraint such as g[5] contributes nothing instead of offsetting the others.
    double sum = 0;
    for (double v : g) sum += v > 0 ? v : 0;
    EXPECT_NEAR(eval(water, low).violation, sum, 1e-9);

    const MultiFitness corner = eval(water, {0.45, 0.1, 0.01});
    EXPECT_EQ(corner.violation, 0.0);
    const Point<5> ideal = *water.ideal_point(), nadir = *water.nadir_point();
    // This one design is the worst in the first three objectives and the best in the last two, so
    // it fixes part of both the nadir and the ideal point, to the last bit.
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(corner.values[k], nadir[k]);
    for (std::size_t k = 3; k < 5; ++k) EXPECT_EQ(corner.values[k], ideal[k]);

    // The result is inversely proportional to the argument: a tenth of the argument needs ten
    // times the x1, with a constant product of about 0.00134873.
    EXPECT_EQ(WaterResourcePlanning::min_feasible_x1(0.1), 0.013487288957888607);
    EXPECT_EQ(WaterResourcePlanning::min_feasible_x1(0.01), 0.13487288957888607);

    // The sizes the front grid can take. A request is rounded up to the next one: 4 gives 4, 5
    // gives 9, and 98 gives 118. Requests of 0 and 1 still give the smallest grid of 4.
    const std::uint64_t sizes[] = {4, 9, 16, 24, 35, 48, 63, 79, 97, 118};
    EXPECT_EQ(front_of(water, 0).size(), 4u);
    EXPECT_EQ(front_of(water, 1).size(), 4u);
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        EXPECT_EQ(front_of(water, sizes[i]).size(), sizes[i]);
        if (i > 0) {
            EXPECT_EQ(front_of(water, sizes[i - 1] + 1).size(), sizes[i]);
        }
    }
    // Every point feasible (x3 = 0.01): f2 = 3000 x1, and x2 comes back from f1.
    for (const Point<5>& f : front_of(water, 100)) {
        // f1 depends on the sum x2 + x3, so the fixed x3 = 0.01 is subtracted to leave x2. For f1
        // = 73450.5107 the quotient is 0.11 and x2 is 0.1.
        const double x1 = f[1] / 3000, x2 = (f[0] - 61704.67) / 106780.37 - 0.01;
        // The variables are recovered by division, so a point on a constraint's limit may come
        // back slightly outside it; the 1e-9 absorbs that rounding.
        EXPECT_LE(eval(water, {x1, x2, 0.01}).violation, 1e-9);
    }
}

}  // namespace
}  // namespace quorlane::multi::problems
