// Behaviour at the edges of particular members: optima computed from the tolerance,
// piecewise and rounded formulas, values at the bounds, and the adjusted records.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

#include "constrained/constrained_test_support.hpp"
#include "problems/catalog/design.hpp"
#include "problems/engineering/members.hpp"

namespace quorlane::problems::edge_cases_test {
namespace {

using test_support::build;
using test_support::same_bits;

BoxedProblem with_tolerance(std::string_view name, double tolerance) {
    return test_support::constrained(name).make(tolerance);
}

// G03 and G11 optima are those of the problem with the equalities relaxed by the
// tolerance; each record's point meets its relaxed equality and attains its value.
TEST(ConstrainedEdgeCases, OptimaComputedFromTheTolerance) {
    struct G11Case {
        double tolerance;
        double value;
        std::vector<std::vector<double>> solutions;
    };
    const double root = std::sqrt(0.4999);
    const G11Case g11_cases[] = {
        {0.0001, 0.7499, {{-root, 0.5}, {root, 0.5}}},
        {0.0, 0.75, {{-std::sqrt(0.5), 0.5}, {std::sqrt(0.5), 0.5}}},
        {-0.0, 0.75, {{-std::sqrt(0.5), 0.5}, {std::sqrt(0.5), 0.5}}},
        {0.5, 0.25, {{0.0, 0.5}}},
        {2.0, 0.0, {{0.0, 1.0}}},
    };
    for (const G11Case& c : g11_cases) {
        SCOPED_TRACE(c.tolerance);
        const BoxedProblem g11 = with_tolerance("G11", c.tolerance);
        const Optimum optimum = *g11->optimum();
        EXPECT_TRUE(optimum.proven);
        EXPECT_EQ(optimum.value, c.value);
        EXPECT_EQ(optimum.solutions, c.solutions);
        for (const auto& s : optimum.solutions) {
            const Fitness f = g11->evaluate(s);
            EXPECT_NEAR(f.value, c.value, 1e-15);
            EXPECT_LE(f.violation, 1e-15);  // the square of a rounded root
        }
    }
    for (double t : {0.0, 0.0001, 0.01}) {
        SCOPED_TRACE(t);
        const BoxedProblem g03 = with_tolerance("G03", t);
        const Optimum optimum = *g03->optimum();
        EXPECT_TRUE(optimum.proven);
        EXPECT_NEAR(optimum.value, -std::pow(1 + t, 5), 1e-14);
        ASSERT_EQ(optimum.solutions.size(), 1u);
        for (double gene : optimum.solutions[0]) EXPECT_EQ(gene, std::sqrt((1 + t) / 10));
        const Fitness f = g03->evaluate(optimum.solutions[0]);
        EXPECT_NEAR(f.value, optimum.value, 1e-14);
        EXPECT_LE(f.violation, 1e-15);
    }
    EXPECT_EQ(with_tolerance("G03", 0.0)->optimum()->value, -1.0);
}

TEST(ConstrainedEdgeCases, G12SpheresAndTheirNearestCentres) {
    const BoxedProblem g12 = build("G12");
    struct Case {
        std::vector<double> x;
        double g1;
    };
    const Case cases[] = {
        {{5, 5, 5}, -0.0625},
        {{5.5, 5, 5}, 0.25 - 0.0625},            // a half rounds away from zero, to 6
        {{0, 0, 0}, 3 - 0.0625},                 // centres below 1 are raised to 1
        {{10, 10, 10}, 3 - 0.0625},              // and above 9 lowered to 9
        {{3.2, 7.9, 1.05}, 0.04 + 0.01 + 0.0025 - 0.0625},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(g12->constraints(c.x).inequalities.at(0), c.g1, 1e-15);
    }
    EXPECT_EQ(g12->evaluate(std::vector<double>{5, 5, 5}).value, -1.0);
}

TEST(ConstrainedEdgeCases, G17PiecewiseCostSlopes) {
    const BoxedProblem g17 = build("G17");
    struct Case {
        double x1, x2, value;
    };
    const Case cases[] = {
        {299.999, 0, 30 * 299.999}, {300, 0, 31 * 300.0},  {0, 99.99, 28 * 99.99},
        {0, 100, 29 * 100.0},       {0, 199.99, 29 * 199.99}, {0, 200, 30 * 200.0},
    };
    for (const Case& c : cases) {
        const std::vector<double> x{c.x1, c.x2, 380, 380, 0, 0.1};
        EXPECT_EQ(g17->evaluate(x).value, c.value) << c.x1 << " " << c.x2;
    }
}

TEST(ConstrainedEdgeCases, ValuesAtTheBoundsAndKnownPoints) {
    // G02's lower bound keeps the denominator positive.
    EXPECT_TRUE(std::isfinite(build("G02")->evaluate(std::vector<double>(20, 1.5e-154)).value));
    // G14's lower bound is the smallest normal double: ln stays finite; 0 gives 0 ln 0.
    EXPECT_TRUE(std::isfinite(build("G14")->evaluate(std::vector<double>(10, 0x1p-1022)).value));
    std::vector<double> zero_gene(10, 1.0);
    zero_gene[3] = 0.0;
    EXPECT_TRUE(std::isnan(build("G14")->evaluate(zero_gene).value));
    // G19 at the origin: value +0, inequalities -e, violation their sum.
    const BoxedProblem g19 = build("G19");
    const std::vector<double> origin(15, 0.0);
    EXPECT_EQ(g19->constraints(origin).inequalities, (std::vector<double>{15, 27, 36, 18, 12}));
    const Fitness at_origin = g19->evaluate(origin);
    EXPECT_TRUE(same_bits(at_origin.value, 0.0));
    EXPECT_EQ(at_origin.violation, 108.0);
    // G21 at (0, 0, 0, 100, 6.3, 5.9, 4.5).
    const ConstraintValues g21 = build("G21")->constraints(std::vector<double>{0, 0, 0, 100, 6.3, 5.9, 4.5});
    EXPECT_EQ(g21.inequalities.at(0), 0.0);
    EXPECT_NEAR(g21.equalities.at(0), 2000.0, 1e-9);
    EXPECT_EQ(g21.equalities.at(1), 0.0);
    EXPECT_NEAR(g21.equalities.at(2), std::log(800.0) - 6.3, 1e-14);
    // G24 at the origin.
    EXPECT_EQ(build("G24")->constraints(std::vector<double>{0, 0}).inequalities, (std::vector<double>{-2, -36}));
    // G06's two constraints are both active at its optimum, G10's six as well.
    for (double g : build("G06")->constraints(build("G06")->optimum()->solutions.at(0)).inequalities) {
        EXPECT_NEAR(g, 0.0, 1e-9);
    }
    for (double g : build("G10")->constraints(build("G10")->optimum()->solutions.at(0)).inequalities) {
        EXPECT_NEAR(g, 0.0, 1e-9);
        EXPECT_LE(g, 1e-12);
    }
    // G16's stored point has g2 exactly 0: 1.5 times the second gene is the third.
    EXPECT_TRUE(same_bits(build("G16")->constraints(build("G16")->optimum()->solutions.at(0)).inequalities.at(1), 0.0));
}

TEST(ConstrainedEdgeCases, RoundedDesignGenes) {
    const BoxedProblem vessel = build("PressureVessel");
    struct Thickness {
        double gene;
        double rounded;
    };
    const Thickness steps[] = {{0.03125, 0.0625}, {0.09375, 0.125}, {1.0, 1.0}, {0.6, 0.625}, {10.03, 10.0}};
    for (const Thickness& s : steps) {
        const double x[4] = {s.gene, s.gene, 40, 100};
        const auto d = engineering::PressureVessel::design(x);
        EXPECT_EQ(d[0], s.rounded);
        EXPECT_EQ(d[1], s.rounded);
        EXPECT_EQ(d[2], 40.0);
        EXPECT_EQ(d[3], 100.0);
    }
    // Points whose thickness genes round alike evaluate alike.
    const Fitness a = vessel->evaluate(std::vector<double>{0.80, 0.44, 42.0, 176.0});
    const Fitness b = vessel->evaluate(std::vector<double>{0.83, 0.42, 42.0, 176.0});
    EXPECT_TRUE(same_bits(a.value, b.value));
    EXPECT_TRUE(same_bits(a.violation, b.violation));

    const BoxedProblem reducer = build("SpeedReducer");
    const std::vector<double> base{3.5, 0.7, 17.0, 7.3, 7.8, 3.35, 5.29};
    auto with_teeth = [&](double z) {
        std::vector<double> x = base;
        x[2] = z;
        return x;
    };
    EXPECT_TRUE(same_bits(reducer->evaluate(with_teeth(17.5)).value, reducer->evaluate(with_teeth(18)).value));
    EXPECT_TRUE(same_bits(reducer->evaluate(with_teeth(17.49)).value, reducer->evaluate(with_teeth(17)).value));
    const std::vector<double> odd{2.61, 0.71, 17.4999, 7.31, 7.81, 2.91, 5.01};
    const auto design = engineering::SpeedReducer::design(odd.data());
    for (std::size_t k = 0; k < 7; ++k) EXPECT_TRUE(same_bits(design[k], k == 2 ? 17.0 : odd[k])) << k;
    EXPECT_EQ(engineering::SpeedReducer::design(with_teeth(17.5).data())[2], 18.0);
    EXPECT_EQ(engineering::round_half_away(-2.5), -3.0);
    EXPECT_TRUE(std::isnan(engineering::round_half_away(std::nan(""))));
}

// The three records marked proven come from start points raised until feasible: never
// below the start, feasible, and for the vessel only the length moves.
TEST(ConstrainedEdgeCases, AdjustedOptimumRecords) {
    const BoxedProblem vessel = build("PressureVessel");
    const Optimum v = *vessel->optimum();
    const std::vector<double> start{0.8125, 0.4375, 42.0984455958549, 176.6365958424394};
    for (std::size_t k = 0; k < 3; ++k) EXPECT_TRUE(same_bits(v.solutions[0][k], start[k]));
    EXPECT_GE(v.solutions[0][3], start[3]);
    EXPECT_EQ(v.value, 6059.714335048436);
    EXPECT_TRUE(same_bits(vessel->evaluate(v.solutions[0]).violation, 0.0));

    const BoxedProblem truss = build("ThreeBarTruss");
    const Optimum t = *truss->optimum();
    EXPECT_GE(t.solutions[0][0], 0.7886751345948128);
    EXPECT_GE(t.solutions[0][1], 0.4082482904638631);
    EXPECT_EQ(t.value, (2.8284271247461903 * 0.7886751345948128 + 0.4082482904638631) * 100);
    EXPECT_TRUE(same_bits(truss->evaluate(t.solutions[0]).violation, 0.0));

    const BoxedProblem beam = build("CantileverBeam");
    const Optimum c = *beam->optimum();
    const double c_i[5] = {61, 37, 19, 7, 1};
    double s = 0;
    for (double ci : c_i) s += std::pow(ci, 0.25);
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_GE(c.solutions[0][k] * (1 + 1e-15), std::cbrt(s) * std::pow(c_i[k], 0.25));
        EXPECT_NEAR(c.solutions[0][k], std::cbrt(s) * std::pow(c_i[k], 0.25), 1e-12);
    }
    EXPECT_NEAR(c.value, 0.0624 * std::pow(s, 4.0 / 3.0), 1e-14);
    EXPECT_TRUE(same_bits(beam->evaluate(c.solutions[0]).violation, 0.0));
    // The records are computed afresh on each call, always the same.
    EXPECT_EQ(beam->optimum()->solutions, c.solutions);

    // The adjustment leaves a feasible start alone.
    const std::vector<std::size_t> all{0, 1, 2, 3, 4};
    const std::vector<double> feasible(5, 10.0);
    EXPECT_EQ(engineering::nudge_to_feasible<engineering::CantileverBeam>(feasible, all), feasible);
    // and stops after 256 raises when the start is far from feasible.
    const std::vector<double> far(5, 1.0);
    const std::vector<double> raised = engineering::nudge_to_feasible<engineering::CantileverBeam>(far, all);
    double expected = 1.0;
    for (int i = 0; i < 256; ++i) expected = expected * 1.0000000000000002;
    EXPECT_EQ(raised[0], expected);
}

TEST(ConstrainedEdgeCases, EngineeringDivisions) {
    // A nonzero over zero is an infinite value and an infinite violation, not invalid.
    const Fitness welded = build("WeldedBeam")->evaluate(std::vector<double>{0.2, 3.0, 0.0, 0.2});
    EXPECT_TRUE(std::isfinite(welded.value));
    EXPECT_EQ(welded.violation, std::numeric_limits<double>::infinity());
    // The cantilever reads five genes: a sixth is ignored, a fourth-only point is short.
    const BoxedProblem beam = build("CantileverBeam");
    const std::vector<double> five{6, 5, 4.5, 3.5, 2.2};
    std::vector<double> six = five;
    six.push_back(-1.0);
    EXPECT_TRUE(same_bits(beam->evaluate(six).value, beam->evaluate(five).value));
    EXPECT_NEAR(beam->evaluate(five).value, 0.0624 * 21.2, 1e-15);
    // The side-impact responses at the lower corner, from the response models.
    const double low[7] = {0.5, 0.45, 0.5, 0.5, 0.875, 0.4, 0.4};
    const auto r = engineering::CarSideImpact::responses(low);
    EXPECT_NEAR(r[0], 1.16 - 0.3717 * 0.45 * 0.5 - 0.0092928 * 0.5, 1e-15);
    EXPECT_NEAR(r[6], 46.36 - 9.9 * 0.45 - 4.4505 * 0.5, 1e-12);
    EXPECT_NEAR(r[9], 16.45 - 0.489 * 0.5 * 0.4 - 0.843 * 0.875 * 0.4, 1e-13);
    EXPECT_EQ(engineering::CarSideImpact::bounds().bounds(), build("CarSideImpact")->bounds().bounds());
    // The original welded beam's five values are its problem's constraint list.
    const std::vector<double> x{0.3, 5.0, 8.0, 0.4};
    const auto ragsdell = engineering::WeldedBeamRagsdell::constraints(x.data());
    EXPECT_EQ(build("WeldedBeamRagsdell")->constraints(x).inequalities,
              std::vector<double>(ragsdell.begin(), ragsdell.end()));
}

// The design table's gene counts are those of the problems' bounds, and a design is
// what the problem's own evaluation uses.
TEST(ConstrainedEdgeCases, DesignsOfTheRoundingProblems) {
    EXPECT_EQ(design_problems().size(), 4u);
    EXPECT_EQ(find_design_problem("pressure_vessel")->genes, build("PressureVessel")->bounds().len());
    EXPECT_EQ(find_design_problem("speed_reducer")->genes, build("SpeedReducer")->bounds().len());
    EXPECT_EQ(find_design_problem("disc_brake")->genes, 4u);
    EXPECT_EQ(find_design_problem("multi_speed_reducer")->name, "SpeedReducer");
    EXPECT_EQ(find_design_problem("sphere"), nullptr);
    const std::vector<double> genome{0.81, 0.44, 42.1, 176.6};
    const std::vector<double> design = find_design_problem("pressure_vessel")->design(genome);
    const BoxedProblem vessel = build("PressureVessel");
    EXPECT_TRUE(same_bits(vessel->evaluate(design).value, vessel->evaluate(genome).value));
    EXPECT_EQ(find_design_problem("disc_brake")->design(std::vector<double>{60, 90, 1500, 10.5}),
              (std::vector<double>{60, 90, 1500, 11}));
}

}  // namespace
}  // namespace quorlane::problems
