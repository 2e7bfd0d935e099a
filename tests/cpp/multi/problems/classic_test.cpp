// The classic problems FON, BNH, SRN, CONSTR, OSY, TNK, POL, KUR, VNT1 to VNT3, SCH1 and
// SCH2: known points and violations, the invalid-evaluation rule, front samples and
// their curves, ideal and nadir points.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "internal_failure.hpp"
#include "multi/problems/classic.hpp"
#include "multi/problems/mo_problem_test_support.hpp"

namespace quorlane::multi::problems::classic_test {
namespace {

using test_support::eval;
using test_support::front_of;
using test_support::expect_bits;
using test_support::expect_invalid;
using test_support::mutually_nondominated;

// Checks hand-picked problems from three sides: values at chosen genomes, the handling of NaN,
// infinite or missing genes, and samples of the optimal fronts. Point checks feed a genome through
// evaluation and compare objectives, constraint values and the summed violation with written-out
// numbers. Front checks go the other way: they take sampled objective vectors and test them
// against curves rebuilt here from the formulas, so a sampler error is not hidden by its own
// arithmetic. The tests share only the constants and the polyline distance helper; each builds its
// own problem objects, and no test depends on another having run.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double pi = 3.141592653589793;

// One table entry for a two-objective problem. The problem pointer is borrowed from a local of the
// test, so those objects have to be declared before the table and outlive it.
struct Row {
    const RealProblem<2>* problem;
    std::vector<double> x;
    Point2 f;
    std::vector<double> g;  // the constraint values, exactly
    // The sum of the positive entries of g; satisfied constraints add nothing and do not offset
    // the others. For example {2, -6, -2, -2, 5, -5} gives 2 + 5 = 7.
    double violation;
    const char* why;
};

TEST(ClassicProblems, PointsConstraintsAndViolations) {
    const Bnh bnh;
    const Srn srn;
    const Constr constr;
    const Osy osy;
    const Poloni pol;
    const Kursawe kur = Kursawe::create(2);
    const Schaffer1 sch1;
    const Schaffer2 sch2;
    // The expected numbers can be worked by hand. For BNH at (8, -3), f1 = 4 * 64 + 4 * 9 = 292
    // and f2 = 9 + 64 = 73. Its g1 = 9 + 9 - 25 = -7 is satisfied, so the violation is g2 = 7.7
    // alone.
    const Row rows[] = {
        {&bnh, {0, 0}, {0, 50}, {0, -65.3}, 0, "g1 = 0 counts as satisfied"},
        {&bnh, {8, -3}, {292, 73}, {-7, 7.7}, 7.7, "g2 violated"},
        {&srn, {0, 0}, {7, -1}, {-225, 10}, 10, "g2 violated"},
        {&srn, {1.1, 3.7}, {10.100000000000001, 2.6099999999999994}, {-210.1, -3.1086244689504383e-15}, 0,
         "the start of the front, g2 a hair below 0"},
        {&srn, {20, 20}, {687, -181}, {575, -30}, 575, "g1 reported unclipped"},
        {&constr, {0.5, 1.5}, {0.5, 5}, {0, -2}, 0, "on g1's boundary"},
        {&constr, {0.1, 0}, {0.1, 10}, {5.1, 0.09999999999999998}, 5.199999999999999, "both violated"},
        {&osy, {5, 1, 5, 0, 5, 0}, {-274, 76}, {-4, 0, -6, 0, 0, 0}, 0, "one end of the front"},
        {&osy, {1, 1, 1, 0, 1, 0}, {-42, 4}, {0, -4, -2, -4, 0, 0}, 0, "the other end"},
        {&osy, {0, 0, 0, 0, 0, 0}, {-122, 0}, {2, -6, -2, -2, 5, -5}, 7, "g1 and g5 violated"},
        {&osy, {10, 10, 5, 6, 5, 10}, {-1700, 386}, {-18, 14, -2, -22, 6, -10}, 20, "g2 and g5 violated"},
        {&pol, {1, 2}, {1, 25}, {}, 0, "B = A: the ideal f1"},
        {&kur, {0, 0}, {-10, 0}, {}, 0, "the ideal f1 for two genes"},
        {&sch1, {3}, {9, 1}, {}, 0, ""},
        {&sch2, {1}, {-1, 16}, {}, 0, "first branch"},
        {&sch2, {3}, {1, 4}, {}, 0, "second branch"},
        {&sch2, {4}, {0, 1}, {}, 0, "third branch"},
        {&sch2, {5}, {1, 0}, {}, 0, "last branch"},
        {&sch2, {0}, {0, 25}, {}, 0, "-0 comes back as +0"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.problem->name() << " " << r.why);
        const auto f = eval(*r.problem, r.x);
        // The SCH2 row at 0 depends on a comparison that sees the sign of zero. A plain EXPECT_EQ
        // would accept -0 for +0.
        expect_bits(f.values, r.f);
        EXPECT_EQ(f.violation, r.violation);
        const auto g = r.problem->constraints(r.x);
        EXPECT_EQ(g.inequalities.size(), r.problem->constraint_count());
        // At (1.1, 3.7) g2 is x1 - 3 x2 + 10, which is zero on paper and leaves only a rounding
        // residue. The check therefore asks for the satisfied side and a tiny size instead of one
        // exact value. The row is found by its literal 1.1, so a changed gene would send it to the
        // exact comparison below.
        if (std::string(r.problem->name()) == "SRN" && r.x[0] == 1.1) {
            EXPECT_LE(g.inequalities[1], 0.0);
            EXPECT_GT(g.inequalities[1], -1e-14);
        } else {
            EXPECT_EQ(g.inequalities, r.g);
        }
        EXPECT_TRUE(g.equalities.empty());
    }
}

TEST(ClassicProblems, TnkAndFonValues) {
    const Tnk tnk;
    // The first TNK constraint, written out independently. The angle is atan2(x1, x2), measured
    // from the x2 axis. At (1, 1) it is pi/4, so the cosine term is cos(4 pi) = 1 and g1 = 1.1 - 2
    // = -0.9.
    auto g1 = [](double a, double b) { return (std::cos(16 * std::atan2(a, b)) * 0.1 + 1) - a * a - b * b; };
    {
        const auto f = eval(tnk, {1, 1});
        EXPECT_EQ(f.violation, 0.0) << "g2 = 0 counts as satisfied";
        const auto g = tnk.constraints(std::vector<double>{1, 1});
        EXPECT_NEAR(g.inequalities[0], -0.9, 1e-15);
        EXPECT_EQ(g.inequalities[1], 0.0);
    }
    // Here g2 = 0 + 0 - 0.5 is satisfied, so the violation is g1 alone: 1.1 - 0.5 = 0.6. The
    // literal on the next line also catches a slip that the lambda and the problem might share.
    EXPECT_NEAR(eval(tnk, {0.5, 0.5}).violation, g1(0.5, 0.5), 1e-15);
    EXPECT_NEAR(eval(tnk, {0.5, 0.5}).violation, 0.6, 1e-15);
    // The opposite case: far from the origin g1 is negative and only g2 counts.
    EXPECT_NEAR(eval(tnk, {pi, pi}).violation, 2 * (pi - 0.5) * (pi - 0.5) - 0.5, 1e-12);
    expect_bits(eval(tnk, {0.25, 2.5}).values, {0.25, 2.5});

    const FonsecaFleming fon = FonsecaFleming::create(3);
    // With n genes and s = 1 / sqrt(n), the exponent at the origin is n * s^2 = 1, and at (s, ...,
    // s) it is 0 for f1 and n * (2 s)^2 = 4 for f2. That is where e1 and e4 come from, whatever
    // the number of genes.
    const double e1 = 1 - std::exp(-1.0), e4 = 1 - std::exp(-4.0);
    const auto zero = eval(fon, {0, 0, 0}).values;
    EXPECT_NEAR(zero[0], e1, 1e-15);
    EXPECT_EQ(zero[0], zero[1]);
    const double s = 1 / std::sqrt(3.0);
    const auto front = eval(fon, {s, s, s}).values;
    EXPECT_EQ(front[0], 0.0);
    EXPECT_NEAR(front[1], e4, 1e-15);
    // The genome's own length counts, not the stored one.
    EXPECT_NEAR(eval(fon, {0.5}).values[0], 1 - std::exp(-0.25), 1e-15);
    EXPECT_NEAR(fon.nadir_point().value()[0], 0.9816843611112658, 1e-16);
    EXPECT_EQ(fon.ideal_point(), (Point2{0, 0}));
}

TEST(ClassicProblems, ThreeObjectiveValues) {
    const Viennet1 vnt1;
    const Viennet2 vnt2;
    const Viennet3 vnt3;
    // From f1 = x1^2 + (x2 - 1)^2, f2 = f1 + 4 x2 + 1 and f3 = (x1 - 1)^2 + x2^2 + 2, the genome
    // (0, 1) gives 0, 5 and 1 + 1 + 2 = 4.
    expect_bits(eval(vnt1, {0, 1}).values, {0, 5, 4});
    EXPECT_EQ(eval(vnt2, {2, -1}).values[0], 3.0);
    // At the origin f2 = 16 / 8 + 1 / 27 + 15 = 17.037..., and f3 = 1 - 1.1 = -0.1. The f2 value
    // is also the second nadir coordinate, which is why the two are compared exactly below.
    const auto v3 = eval(vnt3, {0, 0}).values;
    EXPECT_EQ(v3[0], 0.0);
    EXPECT_EQ(v3[1], 17.037037037037038);
    EXPECT_NEAR(v3[2], -0.1, 1e-16);
    EXPECT_EQ(vnt3.nadir_point().value()[1], v3[1]);
    expect_invalid(eval(vnt2, {nan, 0}));
    EXPECT_EQ(vnt1.ideal_point(), (Point<3>{0, 1, 2}));
    EXPECT_EQ(vnt2.ideal_point(), (Point<3>{3, -17, -13}));
    EXPECT_EQ(vnt3.nadir_point(), (Point<3>{8.196408262160622, 17.037037037037038, 0.1760420695066219}));
}

TEST(ClassicProblems, InvalidEvaluationsAndShortGenomes) {
    const Bnh bnh;
    const Srn srn;
    const Constr constr;
    const Osy osy;
    const Tnk tnk;
    const Poloni pol;
    const Schaffer2 sch2;
    const FonsecaFleming fon = FonsecaFleming::create(2);
    // These problems accept two genes, so one loop can put the NaN in either position; OSY needs
    // six and SCH2 one, and they follow separately. The list type is spelled out because pointers
    // to different classes give no common element type to deduce.
    for (const RealProblem<2>* p : std::initializer_list<const RealProblem<2>*>{&bnh, &srn, &constr, &tnk, &pol, &fon}) {
        SCOPED_TRACE(p->name());
        expect_invalid(eval(*p, {nan, 0.5}));
        expect_invalid(eval(*p, {0.5, nan}));
    }
    expect_invalid(eval(osy, {1, 1, 1, 0, 1, nan}));
    expect_invalid(eval(sch2, {nan}));
    // A NaN constraint value alone (g5 = inf - inf) makes the evaluation invalid.
    const std::vector<double> torn = {0, 0, inf, -inf, 1, 0};
    EXPECT_TRUE(std::isnan(osy.constraints(torn).inequalities[4]));
    // The first objective of this genome is infinite but not NaN, which shows that the rejection
    // has to look at the constraint values and not just at f1.
    EXPECT_FALSE(std::isnan(Osy::objectives(torn)[0]));
    expect_invalid(eval(osy, torn));
    // Infinite objectives pass: CONSTR at x1 = 0.
    EXPECT_EQ(eval(constr, {0, 1}).values[1], inf);
    // 0 / 0
    expect_invalid(eval(constr, {0, -1}));

    // Evaluation and constraints() are separate entry points, so the length check is tested on
    // both for BNH and OSY. A missing gene has to raise a failure before it is read.
    EXPECT_THROW((void)eval(bnh, {1}), InternalFailure);
    EXPECT_THROW((void)bnh.constraints(std::vector<double>{1}), InternalFailure);
    EXPECT_THROW((void)eval(srn, {}), InternalFailure);
    EXPECT_THROW((void)eval(constr, {1}), InternalFailure);
    EXPECT_THROW((void)eval(osy, {1, 1, 1, 0, 1}), InternalFailure);
    EXPECT_THROW((void)osy.constraints(std::vector<double>{1, 1, 1, 0, 1}), InternalFailure);
    EXPECT_THROW((void)eval(tnk, {1}), InternalFailure);
    EXPECT_THROW((void)eval(pol, {1}), InternalFailure);
    EXPECT_THROW((void)eval(Viennet3(), {1}), InternalFailure);
    EXPECT_THROW((void)eval(Schaffer1(), {}), InternalFailure);
    // KUR evaluates any length: none gives (0, 0), one gene f1 = 0.
    expect_bits(eval(Kursawe::create(3), {}).values, {0, 0});
    EXPECT_EQ(eval(Kursawe::create(3), {1.5}).values[0], 0.0);
    // Extra genes are ignored.
    expect_bits(eval(bnh, {8, -3, 99}).values, {292, 73});
}

TEST(ClassicProblems, ConstructionAndInterface) {
    // Takes a plain function pointer, so only lambdas without captures fit. If nothing is thrown,
    // the text "no failure" makes the comparison fail with a readable message; any other exception
    // type escapes and fails the test.
    auto failure = [](void (*make)()) -> std::string {
        try {
            make();
        } catch (const InternalFailure& e) {
            return e.what();
        }
        return "no failure";
    };
    EXPECT_EQ(failure([] { (void)FonsecaFleming::create(0); }), "FON needs at least 1 variable");
    EXPECT_EQ(failure([] { (void)Kursawe::create(1); }), "KUR needs at least 2 variables");
    const Kursawe kur3 = Kursawe::create(3);
    // Each neighbouring pair of genes contributes at best -10 to f1, so three genes reach -20,
    // just as two genes reach -10 in the table above.
    EXPECT_EQ(kur3.ideal_point(), (Point2{-20, -11.627286837138845}));
    EXPECT_EQ(kur3.nadir_point(), (Point2{-14.435463549038639, 0}));
    EXPECT_EQ(kur3.bounds().len(), 3u);
    // A problem without a known front returns no value at all, even when zero points are
    // requested. That differs from an empty vector, which is the answer of a problem that has a
    // front but was asked for zero points.
    EXPECT_FALSE(kur3.optimal_front(10).has_value());
    EXPECT_FALSE(Poloni().optimal_front(0).has_value());
    EXPECT_FALSE(Viennet2().optimal_front(5).has_value());
    EXPECT_EQ(Poloni().nadir_point(), (Point2{16.772337779156782, 25}));
    EXPECT_FALSE(Bnh().reference_url().has_value());
    EXPECT_FALSE(Bnh().reference().empty());
    EXPECT_FALSE(Schaffer1().reference_url().has_value());
    EXPECT_EQ(Schaffer1().reference(), Schaffer2().reference());
    EXPECT_TRUE(Tnk().reference_url().has_value());
    EXPECT_EQ(Viennet1().reference_url(), Viennet3().reference_url());
    EXPECT_EQ(Osy().constraint_count(), 6u);
    EXPECT_EQ(Kursawe::create(4).constraint_count(), 0u);
    EXPECT_EQ(Constr().bounds().bounds(), (Bounds{{0.1, 1}, {0, 5}}));
    // Bounds describe the search box and are not enforced by evaluation: the table above evaluates
    // OSY at x3 = 0, below the lower bound 1 given here.
    EXPECT_EQ(Osy().bounds().bounds(), (Bounds{{0, 10}, {0, 10}, {1, 5}, {0, 6}, {1, 5}, {0, 10}}));
    EXPECT_EQ(Tnk().bounds().bounds(), (Bounds{{0, pi}, {0, pi}}));
    EXPECT_EQ(Schaffer2().bounds().bounds(), (Bounds{{-5, 10}}));
    // The ideal f1 here and the nadir f2 on the next line are the two objectives of the genome
    // (1.1, 3.7) in the table above, the start of the front.
    EXPECT_EQ(Srn().ideal_point(), (Point2{10.100000000000001, -217.73902097425577}));
    EXPECT_EQ(Srn().nadir_point(), (Point2{222.96919602520305, 2.6099999999999994}));
    // The ideal f1 is 7/18, the x1 at which both constraints are active: x2 = 6 - 9 x1 and x2 = 9
    // x1 - 1 give 18 x1 = 7.
    EXPECT_EQ(Constr().ideal_point(), (Point2{0.3888888888888889, 1}));
    EXPECT_EQ(Osy().ideal_point(), (Point2{-274, 4}));
    EXPECT_EQ(Bnh().nadir_point(), (Point2{200, 50}));
    EXPECT_EQ(Schaffer2().ideal_point(), (Point2{-1, 0}));
}

TEST(ClassicProblems, SmallFrontSamples) {
    const double e4 = 1 - std::exp(-4.0);
    // The size assertion leaves only this lambda, which is enough to keep the loop from indexing
    // past a shorter expected list.
    auto near = [](const std::vector<Point2>& got, const std::vector<Point2>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i][0], want[i][0], 1e-15) << i;
            EXPECT_NEAR(got[i][1], want[i][1], 1e-15) << i;
        }
    };
    const FonsecaFleming fon = FonsecaFleming::create(5);
    EXPECT_TRUE(fon.optimal_front(0)->empty());
    near(fon.optimal_front(1).value(), {{0, e4}});
    near(fon.optimal_front(2).value(), {{0, e4}, {e4, 0}});
    EXPECT_EQ(Bnh().optimal_front(1), (std::vector<Point2>{{0, 50}}));
    EXPECT_EQ(Bnh().optimal_front(2), (std::vector<Point2>{{0, 50}, {200, 0}}));
    // Genomes 0, 1 and 2 give (x^2, (x - 2)^2), so the three points are evenly spaced in the gene,
    // not along the curve.
    EXPECT_EQ(Schaffer1().optimal_front(3), (std::vector<Point2>{{0, 4}, {1, 1}, {4, 0}}));
    EXPECT_EQ(Schaffer1().optimal_front(1), (std::vector<Point2>{{0, 4}}));
    EXPECT_EQ(Schaffer2().optimal_front(1), (std::vector<Point2>{{-1, 16}}));
    // The front has two pieces, x from 1 to 2 and from 4 to 5. The first stops short of x = 2,
    // because (0, 9) there is dominated by (0, 1) at x = 4. Three points split into two and one,
    // and a piece with a single point keeps only its start.
    EXPECT_EQ(Schaffer2().optimal_front(3), (std::vector<Point2>{{-1, 16}, {-0.5, 12.25}, {0, 1}}));
    const auto sch2 = Schaffer2().optimal_front(10).value();
    ASSERT_EQ(sch2.size(), 10u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(sch2[i][0], i / 8.0 - 1) << "eight points on the first piece";
    EXPECT_EQ(sch2[8], (Point2{0, 1}));
    EXPECT_EQ(sch2[9], (Point2{1, 0}));
    // A request for one point yields the three corners of the triangle of optimal genomes: (1, 0),
    // (0, -1) and (0, 1). Sizes are triangular numbers, so 10 is met exactly while 11 rounds up to
    // 15.
    EXPECT_EQ(Viennet1().optimal_front(1), (std::vector<Point<3>>{{2, 3, 2}, {4, 1, 4}, {0, 5, 4}}));
    EXPECT_EQ(Viennet1().optimal_front(10)->size(), 10u);
    EXPECT_EQ(Viennet1().optimal_front(11)->size(), 15u);
    EXPECT_TRUE(Viennet1().optimal_front(0)->empty());
    for (const RealProblem<2>* p : std::initializer_list<const RealProblem<2>*>{&fon}) {
        EXPECT_TRUE(p->optimal_front(0)->empty());
    }
}

// The distance from p to the polyline through curve(0), curve(1/n), ..., curve(1).
double distance_to_curve(const Point2& p, const std::function<Point2(double)>& curve, int n) {
    // Starts at infinity, so n has to be at least 1 for a finite result.
    double best = inf;
    Point2 a = curve(0);
    for (int i = 1; i <= n; ++i) {
        const Point2 b = curve(static_cast<double>(i) / n);
        const double dx = b[0] - a[0], dy = b[1] - a[1];
        const double len2 = dx * dx + dy * dy;
        // Projects p onto the segment, with t = 0 at a and 1 at b. A segment of zero length counts
        // as the point a, which avoids 0 / 0. The clamp below keeps the foot on the segment: for
        // (0, 0) to (2, 0) and p = (3, 1), t = 6 / 4 becomes 1 and the distance is sqrt(2).
        double t = len2 > 0 ? ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / len2 : 0;
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        best = std::min(best, std::hypot(p[0] - (a[0] + t * dx), p[1] - (a[1] + t * dy)));
        a = b;
    }
    return best;
}

TEST(ClassicProblems, FrontSamplesLieOnTheirFronts) {
    // OSY's chain written out: f1 = -(25 (x1-2)^2 + (x2-2)^2 + (x3-1)^2 + (x4-4)^2 + (x5-1)^2), f2 = |x|^2.
    auto osy = [](double x1, double x2, double x3, double x5) {
        const double f1 = -(25 * (x1 - 2) * (x1 - 2) + (x2 - 2) * (x2 - 2) + (x3 - 1) * (x3 - 1) + 16 + (x5 - 1) * (x5 - 1));
        return Point2{f1, x1 * x1 + x2 * x2 + x3 * x3 + x5 * x5};
    };
    // Five pieces laid end to end, each running over t in [0, 1]. The genes x4 and x6 stay 0 on
    // all of them, hence the constant 16 in f1 and only four squares in f2. The third piece ties
    // x2 to (x1 - 2) / 3, which holds the constraint x1 - 3 x2 <= 2 at equality.
    const std::vector<std::function<Point2(double)>> chain = {
        [&](double t) { return osy(5, 1, 5 - 4 * t, 5); },
        [&](double t) { return osy(5, 1, 5 - 4 * t, 1); },
        [&](double t) {
            const double x1 = 5 - (5 - 4.056543012431284) * t;
            return osy(x1, (x1 - 2) / 3, 1, 1);
        },
        [&](double t) { return osy(0, 2, 3.731684756057475 - (3.731684756057475 - 1) * t, 1); },
        [&](double t) { return osy(t, 2 - t, 1, 1); }};
    const auto osy_front = Osy().optimal_front(300).value();
    ASSERT_EQ(osy_front.size(), 300u);
    EXPECT_EQ(osy_front.front(), (Point2{-274, 76}));
    EXPECT_EQ(osy_front.back(), (Point2{-42, 4}));
    for (const auto& p : osy_front) {
        double best = inf;
        // Distance to the nearest piece is enough, since a sample does not say which one it came
        // from. The bound has to cover the gap between chord and curve: on the first piece each
        // objective has a second derivative of size 32 in t, so a step of 1/4000 strays by at most
        // 32 / (8 * 4000^2) = 2.5e-7 per objective.
        for (const auto& piece : chain) best = std::min(best, distance_to_curve(p, piece, 4000));
        EXPECT_LT(best, 1e-6) << p[0] << ", " << p[1];
    }
    EXPECT_TRUE(Osy().optimal_front(0)->empty());

    // SRN: the pieces are the objectives along g2 = 0, x1 = -2.5 and the circle of radius 15.
    auto srn = [](double x1, double x2) { return Point2{(x1 - 2) * (x1 - 2) + (x2 - 1) * (x2 - 1) + 2, 9 * x1 - (x2 - 1) * (x2 - 1)}; };
    // Polar angles of the two ends of the circular arc. Both lie in the second quadrant, so
    // interpolating between them does not cross the jump of atan2 at pi.
    const double a0 = std::atan2(14.79019945774904, -2.5), a1 = std::atan2(14.197356729147836, -4.840977370874673);
    const std::vector<std::function<Point2(double)>> srn_pieces = {
        [&](double t) { return srn(3 * (3.7 - 1.2 * t) - 10, 3.7 - 1.2 * t); },
        [&](double t) { return srn(-2.5, 2.5 + (14.79019945774904 - 2.5) * t); },
        [&](double t) { return srn(15 * std::cos(a0 + (a1 - a0) * t), 15 * std::sin(a0 + (a1 - a0) * t)); }};
    for (const auto& p : front_of(Srn(), 200)) {
        double best = inf;
        for (const auto& piece : srn_pieces) best = std::min(best, distance_to_curve(p, piece, 4000));
        EXPECT_LT(best, 1e-6) << p[0] << ", " << p[1];
    }
    for (const auto& p : front_of(Constr(), 200)) {
        // Either on g1 = 0 (f2 = (7 - 9 f1) / f1) or on x2 = 0 (f2 = 1 / f1).
        const double on_g1 = (7 - 9 * p[0]) / p[0], on_axis = 1 / p[0];
        // The branches meet at f1 = 2/3, where both give f2 = 1.5. Taking the smaller error avoids
        // deciding which branch a point near the join belongs to.
        EXPECT_LT(std::min(std::fabs(p[1] - on_g1), std::fabs(p[1] - on_axis)), 1e-12);
    }
    for (const auto& p : front_of(Bnh(), 100)) {
        // Genomes (s, s): f1 = 8 s^2, f2 = 2 (s - 5)^2.
        const double s = std::sqrt(p[0] / 8);
        // The positive root is the right one because s runs from 0 to 5: f1 = 0 pairs with f2 =
        // 50, and f1 = 200 gives s = 5 and f2 = 0.
        EXPECT_NEAR(p[1], 2 * (s - 5) * (s - 5), 1e-10);
    }
    for (const auto& p : front_of(FonsecaFleming::create(3), 100)) {
        // u in [-1, 1] with f1 = 1 - exp(-(u - 1)^2): then f2 = 1 - exp(-(u + 1)^2).
        const double u = 1 - std::sqrt(-std::log(1 - p[0]));
        // Subtracting the root selects u <= 1. The ends check out: f1 = 0 gives u = 1 and f2 = 1 -
        // exp(-4), while f1 = 1 - exp(-4) gives u = -1 and f2 = 0.
        EXPECT_NEAR(p[1], 1 - std::exp(-(u + 1) * (u + 1)), 1e-12);
    }
    for (const auto& p : front_of(Viennet1(), 50)) {
        // Each point is VNT1 at a genome with x1 >= 0: recover it from f1 and f2, check f3.
        const double x2 = (p[1] - p[0] - 1) / 4;  // f2 - f1 = 4 x2 + 1
        const double x1sq = p[0] - (x2 - 1) * (x2 - 1);
        // When x1 is 0, rounding can leave its recovered square slightly negative. That much is
        // tolerated here, and the max below keeps the square root from turning it into NaN.
        EXPECT_GE(x1sq, -1e-12);
        const double x1 = std::sqrt(std::max(0.0, x1sq));
        EXPECT_NEAR(p[2], (x1 - 1) * (x1 - 1) + x2 * x2 + 2, 1e-12);
    }
    // Lying on the right curve is not sufficient, since a curve can contain dominated points, such
    // as the excluded end (0, 9) of the first SCH2 piece. This compares the samples with one
    // another.
    EXPECT_TRUE(mutually_nondominated(FonsecaFleming::create(3).optimal_front(200).value()));
    EXPECT_TRUE(mutually_nondominated(Bnh().optimal_front(200).value()));
    EXPECT_TRUE(mutually_nondominated(Srn().optimal_front(200).value()));
    EXPECT_TRUE(mutually_nondominated(Constr().optimal_front(200).value()));
    EXPECT_TRUE(mutually_nondominated(Osy().optimal_front(200).value()));
    EXPECT_TRUE(mutually_nondominated(Tnk().optimal_front(200).value()));
    EXPECT_TRUE(mutually_nondominated(Schaffer1().optimal_front(200).value()));
    EXPECT_TRUE(mutually_nondominated(Schaffer2().optimal_front(200).value()));
}

// A two-objective front runs from (ideal f1, nadir f2) to (nadir f1, ideal f2).
TEST(ClassicProblems, FrontEndsAreTheIdealAndNadirCorners) {
    const Bnh bnh;
    const Srn srn;
    const Constr constr;
    const Osy osy;
    const Tnk tnk;
    const Schaffer1 sch1;
    const Schaffer2 sch2;
    const FonsecaFleming fon = FonsecaFleming::create(4);
    for (const RealProblem<2>* p :
         std::initializer_list<const RealProblem<2>*>{&bnh, &srn, &constr, &osy, &tnk, &sch1, &sch2, &fon}) {
        SCOPED_TRACE(p->name());
        // Enough points that every piece, the closed last one included, gets both ends.
        const auto front = p->optimal_front(1000).value();
        const Point2 ideal = p->ideal_point().value(), nadir = p->nadir_point().value();
        ASSERT_EQ(front.size(), 1000u);
        // The tolerance grows with the coordinate, to about 2.75e-10 for OSY's -274, and the added
        // 1 keeps it from vanishing when the expected value is 0. The sample also has to be
        // ordered by rising f1 for these end checks to hold.
        EXPECT_NEAR(front.front()[0], ideal[0], 1e-12 * (1 + std::fabs(ideal[0])));
        EXPECT_NEAR(front.front()[1], nadir[1], 1e-12 * (1 + std::fabs(nadir[1])));
        EXPECT_NEAR(front.back()[0], nadir[0], 1e-12 * (1 + std::fabs(nadir[0])));
        EXPECT_NEAR(front.back()[1], ideal[1], 1e-12 * (1 + std::fabs(ideal[1])));
    }
}

TEST(Tnk, BoundaryAngleAndFront) {
    const double theta = Tnk::boundary_angle();
    EXPECT_NEAR(theta, 0.0400999556711, 1e-12);
    // The curve enters the disc there: just before it is outside.
    auto disc = [](double t) {
        const double r = std::sqrt(std::cos(16 * t) * 0.1 + 1);
        const double a = r * std::sin(t), b = r * std::cos(t);
        return (a - 0.5) * (a - 0.5) + (b - 0.5) * (b - 0.5) - 0.5;
    };
    EXPECT_LE(disc(theta), 1e-15);
    // Together with the line above, this brackets the crossing within 1e-12 and requires the
    // returned angle to be on the feasible side of it.
    EXPECT_GT(disc(theta - 1e-12), 0.0);
    const Point2 ideal = Tnk().ideal_point().value(), nadir = Tnk().nadir_point().value();
    EXPECT_NEAR(ideal[0], 0.041664126903727, 1e-14);
    // Swapping the coordinates maps both the curve and the disc onto themselves, so the two ends
    // of the front mirror each other and the coordinates agree in pairs.
    EXPECT_EQ(ideal[0], ideal[1]);
    EXPECT_NEAR(nadir[0], 1.038449837434349, 1e-14);
    EXPECT_EQ(nadir[0], nadir[1]);
    const auto one = Tnk().optimal_front(1).value();
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], (Point2{ideal[0], nadir[1]}));
    EXPECT_TRUE(Tnk().optimal_front(0)->empty());
    const auto front = Tnk().optimal_front(500).value();
    ASSERT_EQ(front.size(), 500u);
    for (const auto& p : front) {
        EXPECT_LE((p[0] - 0.5) * (p[0] - 0.5) + (p[1] - 0.5) * (p[1] - 0.5) - 0.5, 1e-12);
        EXPECT_NEAR(p[0] * p[0] + p[1] * p[1], std::cos(16 * std::atan2(p[0], p[1])) * 0.1 + 1, 1e-12);
    }
    // Strictly rising f1 also rules out duplicates.
    for (std::size_t i = 1; i < front.size(); ++i) EXPECT_GT(front[i][0], front[i - 1][0]);
    // The expected sizes follow 20 steps per requested point, with a floor of 100000 and a cap of
    // 8388608: 419430 * 20 = 8388600 still fits, while one point more would give 8388620 and is
    // cut to the cap.
    EXPECT_EQ(Tnk::first_grid(0), 100000u);
    EXPECT_EQ(Tnk::first_grid(10000), 200000u);
    EXPECT_EQ(Tnk::first_grid(419430), 8388600u) << "below the cap nothing changes";
    EXPECT_EQ(Tnk::first_grid(419431), 8388608u);
    EXPECT_EQ(Tnk::first_grid(UINT64_MAX), 8388608u);
}

}  // namespace
}  // namespace quorlane::multi::problems
