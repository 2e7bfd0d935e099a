// The constrained problems at the best known solutions of the literature: the value
// there, the feasibility of the point, and what the optimum records claim.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "constrained/constrained_test_support.hpp"
#include "problems/engineering/gear_train.hpp"

namespace quorlane::problems::known_optima_test {
namespace {

using test_support::build;
using test_support::same_bits;
using test_support::TestRandom;

struct KnownOptimum {
    std::string_view name;
    double best;           // the best known value of the literature
    double precision;      // how far the value at the recorded point may be from it
    double max_violation;  // the violation at the recorded point, rounding of its digits
    bool proven;           // the value is the global optimum
};

// The value at each recorded point within the precision of the best known value, the
// point feasible within the problem's tolerance up to the rounding of its printed
// digits, and the proven flag only where the global optimum is known.
constexpr KnownOptimum known[] = {
    {"G01", -15.0, 0.0, 0.0, true},
    {"G02", -0.80361910412559, 1e-14, 0.0, false},
    {"G03", -1.00050010001, 1e-11, 0.0, true},
    {"G04", -30665.53867178332, 1e-10, 0.0, true},
    {"G05", 5126.4967140071, 1e-10, 1e-11, false},
    {"G06", -6961.81387558015, 1e-10, 1e-12, true},
    {"G07", 24.30620906818, 1e-11, 1e-12, true},
    {"G08", -0.0958250414180359, 1e-15, 0.0, true},
    {"G09", 680.630057374402, 1e-12, 1e-14, true},
    {"G10", 7049.24802052867, 1e-10, 1e-9, true},
    {"G11", 0.7499, 1e-15, 0.0, true},
    {"G12", -1.0, 0.0, 0.0, true},
    {"G13", 0.053941514041898, 1e-14, 1e-14, false},
    {"G14", -47.7648884594915, 1e-12, 1e-14, false},
    {"G15", 961.715022289961, 1e-12, 0.0, false},
    {"G16", -1.90515525853479, 1e-13, 0.0, false},
    {"G17", 8853.5338748065, 1e-10, 1e-13, false},
    {"G18", -0.866025403784439, 1e-14, 0.0, false},
    {"G19", 32.6555929502463, 1e-12, 1e-14, false},
    {"G21", 193.724510070035, 1e-12, 1e-11, false},
    {"G22", 236.430975504001, 1e-12, 0.0, false},
    {"G23", -400.0551, 1e-12, 1e-14, false},
    {"G24", -5.50801327159536, 1e-14, 1e-12, true},
    {"WeldedBeam", 1.724852309, 5e-10, 0.0, false},
    {"WeldedBeamRagsdell", 2.3811341169, 5e-11, 0.0, false},
    {"PressureVessel", 6059.714335, 5e-7, 0.0, true},
    {"TensionCompressionSpring", 0.012665233, 5e-10, 0.0, false},
    // The published point, rounded to six decimals, sits a little below the published
    // value and a little outside the shear-stress limit of the first shaft.
    {"SpeedReducer", 2996.348165, 5e-4, 1e-6, false},
    {"ThreeBarTruss", 263.8958433765, 5e-11, 0.0, true},
    {"CantileverBeam", 1.3399564, 5e-8, 0.0, true},
    {"CarSideImpact", 23.58565798078, 5e-12, 0.0, false},
};

TEST(KnownOptima, RecordedPointsReachTheBestKnownValuesFeasibly) {
    for (const KnownOptimum& row : known) {
        SCOPED_TRACE(row.name);
        const BoxedProblem problem = build(row.name);
        const std::optional<Optimum> optimum = problem->optimum();
        ASSERT_TRUE(optimum.has_value());
        EXPECT_EQ(optimum->proven, row.proven);
        EXPECT_NEAR(optimum->value, row.best, row.precision + 1e-15 * std::fabs(row.best));
        ASSERT_FALSE(optimum->solutions.empty());
        for (const std::vector<double>& solution : optimum->solutions) {
            ASSERT_EQ(solution.size(), problem->bounds().len());
            EXPECT_TRUE(problem->bounds().check(solution).has_value());
            const Fitness f = problem->evaluate(solution);
            EXPECT_NEAR(f.value, row.best, row.precision + 1e-15 * std::fabs(row.best));
            EXPECT_LE(f.violation, row.max_violation);
        }
    }
}

// G20's best point of the literature violates its inequalities by far more than any
// rounding: no feasible point of G20 is known, so its record is only a reference.
TEST(KnownOptima, G20RecordIsAnInfeasibleReferenceNeverProven) {
    const BoxedProblem g20 = build("G20");
    const std::optional<Optimum> optimum = g20->optimum();
    ASSERT_TRUE(optimum.has_value());
    EXPECT_FALSE(optimum->proven);
    EXPECT_EQ(optimum->value, 0.2049794002);
    const Fitness f = g20->evaluate(optimum->solutions.at(0));
    EXPECT_EQ(f.value, 0.204979400285636);
    EXPECT_EQ(f.violation, 0.14375363724895993);
    const ConstraintValues c = g20->constraints(optimum->solutions.at(0));
    EXPECT_GT(c.inequalities.at(0), 0.14);  // (x1 + x13) / (S + 0.1) with x13 about 0.158
}

// Formulas of plain arithmetic, evaluated in their fixed order, give the same bits on
// every platform; these pin that order down at the recorded points.
TEST(KnownOptima, ArithmeticFormulasGiveExactValuesAtTheRecordedPoints) {
    struct Exact {
        std::string_view name;
        double value;
        double violation;
    };
    constexpr Exact exact[] = {
        {"G15", 961.7150222899609, 0.0},
        {"G16", -1.905155258534787, 0.0},
        {"G18", -0.8660254037844387, 0.0},
        {"G19", 32.65559295024633, 1.7763568394002505e-15},
        {"G23", -400.0550999999997, 3.3196508692975857e-15},
        {"G24", -5.50801327159536, 1.7053025658242404e-13},
        {"G13", 0.053941514041898, 3.3196508692975857e-15},  // value through exp: near
        {"G14", -47.7648884594915, 1.5322758253194513e-15},  // value through ln: near
    };
    for (const Exact& row : exact) {
        SCOPED_TRACE(row.name);
        const BoxedProblem problem = build(row.name);
        const Fitness f = problem->evaluate(problem->optimum()->solutions.at(0));
        if (row.name == "G13" || row.name == "G14") {
            EXPECT_NEAR(f.value, row.value, 1e-13 * std::fabs(row.value));
        } else {
            EXPECT_TRUE(same_bits(f.value, row.value)) << f.value;
        }
        EXPECT_TRUE(same_bits(f.violation, row.violation)) << f.violation;
    }
    // The first gene of G21 and G22 is the objective itself.
    for (std::string_view name : {"G21", "G22"}) {
        const BoxedProblem problem = build(name);
        const std::vector<double> x = problem->optimum()->solutions.at(0);
        EXPECT_TRUE(same_bits(problem->evaluate(x).value, x[0]));
    }
    EXPECT_EQ(build("G22")->evaluate(build("G22")->optimum()->solutions.at(0)).violation, 0.0);
    const double g21 = build("G21")->evaluate(build("G21")->optimum()->solutions.at(0)).violation;
    EXPECT_GT(g21, 0.0);
    EXPECT_LT(g21, 2e-12);
}

// No point drawn inside the bounds that satisfies every constraint does better than a
// recorded optimum: a wrong sign or a wrong constant in a formula would soon show one.
TEST(KnownOptima, NoFeasibleRandomPointBeatsARecord) {
    TestRandom random(2006);
    for (const ConstrainedFunction& entry : constrained_functions()) {
        SCOPED_TRACE(entry.name);
        const BoxedProblem problem = make_default(entry);
        const std::optional<Optimum> optimum = problem->optimum();
        ASSERT_TRUE(optimum.has_value());
        for (int i = 0; i < 4000; ++i) {
            const std::vector<double> x = test_support::random_inside(*problem, random);
            const Fitness f = problem->evaluate(x);
            if (f.violation == 0.0 && !f.is_invalid()) {
                ASSERT_GE(f.value, optimum->value - 1e-9 * std::fabs(optimum->value)) << "at gene 0 = " << x[0];
            }
        }
    }
}

// All 49^4 trains: the smallest value is the recorded one, reached exactly by the four
// recorded solutions, in the recorded order.
TEST(KnownOptima, GearTrainRecordIsTheExhaustiveMinimum) {
    const engineering::GearTrain train;
    const std::optional<IntegerOptimum> optimum = train.optimum();
    ASSERT_TRUE(optimum.has_value());
    EXPECT_TRUE(optimum->proven);
    double best = std::numeric_limits<double>::infinity();
    std::vector<std::vector<std::int64_t>> argmin;
    std::vector<std::int64_t> x(4);
    for (x[0] = 12; x[0] <= 60; ++x[0]) {
        for (x[1] = 12; x[1] <= 60; ++x[1]) {
            for (x[2] = 12; x[2] <= 60; ++x[2]) {
                for (x[3] = 12; x[3] <= 60; ++x[3]) {
                    const double ratio = static_cast<double>(x[0] * x[1]) / static_cast<double>(x[2] * x[3]);
                    const double v = (1.0 / 6.931 - ratio) * (1.0 / 6.931 - ratio);
                    if (v < best) {
                        best = v;
                        argmin.clear();
                    }
                    if (v == best) argmin.push_back(x);
                }
            }
        }
    }
    EXPECT_EQ(best, optimum->value);
    EXPECT_EQ(argmin, optimum->solutions);
    for (const std::vector<std::int64_t>& s : optimum->solutions) {
        const Fitness f = train.evaluate(s);
        EXPECT_EQ(f.value, 2.7008571488865134e-12);
        EXPECT_TRUE(same_bits(f.violation, 0.0));
    }
}

}  // namespace
}  // namespace quorlane::problems
