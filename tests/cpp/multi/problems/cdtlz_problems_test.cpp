// The constrained DTLZ problems: worked values, the construction stops in their order,
// and the front samples of two and more objectives against hand-worked points.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "internal_failure.hpp"
#include "multi/problems/cdtlz.hpp"
#include "multi/problems/mo_problem_test_support.hpp"

namespace quorlane::multi::problems::cdtlz_problems_test {
namespace {

using namespace test_support;
using namespace cdtlz;

std::vector<double> halves(std::size_t n) { return std::vector<double>(n, 0.5); }

// What one genome gives: objectives, violation and constraint values.
struct Outcome {
    std::vector<double> objectives;
    double violation;
    std::vector<double> constraints;
};

// Constraint values are asked for separately from the evaluation, so a case can check both the
// violation and the values it is made from.
template <class P>
Outcome outcome(const P& p, const std::vector<double>& x) {
    const auto f = eval(p, x);
    return {std::vector<double>(f.values.begin(), f.values.end()), f.violation, p.constraints(x).inequalities};
}

// Takes the genes by value, so the caller's vector stays as it was. The vector must hold at least
// one gene.
std::vector<double> with_first(std::vector<double> x, double first) {
    x[0] = first;
    return x;
}

TEST(ConstrainedDtlz, WorkedValues) {
    // Convex C2-DTLZ2 at all halves: r^2 minus the squared distance of (1/16, 1/16, 1/2)
    // from (λ, λ, λ), λ = 0.625 / 3.
    const double l = 0.625 / 3;
    // λ is the mean of the three coordinates, whose sum is 0.625. The squared distance is about
    // 0.1276 and r^2 is 0.050625, so the value is negative: the point lies outside the radius,
    // which is the feasible side for this problem.
    const double convex_g = 0.225 * 0.225 - (2 * (0.0625 - l) * (0.0625 - l) + (0.5 - l) * (0.5 - l));
    // Checks the expected value itself against a hand-worked number before the table relies on it.
    EXPECT_NEAR(convex_g, -0.07698, 1e-5);
    struct Case {
        const char* label;
        // The problems are different types with different objective counts; wrapping each in a
        // function lets them share one table, and each is built only when its case runs.
        std::function<Outcome()> run;
        Outcome want;
        // A tolerance of 0 asks for exact equality; rows with roots or inexact fractions allow for
        // rounding.
        double tol;
    };
    // A positive constraint value is a breach, and the violation adds up the positive ones: 0.25
    // and 0.25 give 0.5 for C3-DTLZ1, while -1/12 gives 0 for C1-DTLZ1. A value of exactly 0, as
    // in the C3-DTLZ4 row, adds nothing.
    const Case cases[] = {
        {"C1-DTLZ1", [] { return outcome(C1Dtlz1<2>::create(6), halves(6)); }, {{0.25, 0.25}, 0.0, {-1.0 / 12}}, 1e-15},
        {"C3-DTLZ1", [] { return outcome(C3Dtlz1<2>::create(6), halves(6)); }, {{0.25, 0.25}, 0.5, {0.25, 0.25}}, 0},
        {"C2-DTLZ2", [] { return outcome(C2Dtlz2<2>::create(11), halves(11)); },
         {{std::sqrt(0.5), std::sqrt(0.5)}, 0.0, {-0.25}}, 1e-15},
        {"C3-DTLZ4", [] { return outcome(C3Dtlz4<2>::create(6), with_first(halves(6), 0.0)); },
         {{1.0, 0.0}, 0.75, {0.75, 0.0}}, 0},
        {"convex C2-DTLZ2", [] { return outcome(ConvexC2Dtlz2<3>::create(12), halves(12)); },
         {{0.0625, 0.0625, 0.5}, 0.0, {convex_g}}, 1e-15},
        // With M - 1 genes, k = 0: h = 0.5 and G = 1.
        {"C1-DTLZ1, k = 0", [] { return outcome(C1Dtlz1<3>::create(3), {0.5, 0.5}); },
         {{0.125, 0.125, 0.25}, 0.0, {0.25 / 0.6 + 0.5 - 1}}, 1e-15},
        {"C2-DTLZ2, k = 0", [] { return outcome(C2Dtlz2<3>::create(3), {0.0, 0.0}); },
         {{1.0, 0.0, 0.0}, 0.0, {-0.16}}, 1e-16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Outcome got = c.run();
        // The sizes must match before the loop indexes both vectors; a mismatch here ends the
        // whole test, not just this case.
        ASSERT_EQ(got.objectives.size(), c.want.objectives.size());
        for (std::size_t i = 0; i < got.objectives.size(); ++i) EXPECT_NEAR(got.objectives[i], c.want.objectives[i], c.tol);
        EXPECT_NEAR(got.violation, c.want.violation, c.tol);
        ASSERT_EQ(got.constraints.size(), c.want.constraints.size());
        for (std::size_t i = 0; i < got.constraints.size(); ++i)
            EXPECT_NEAR(got.constraints[i], c.want.constraints[i], c.tol);
    }
    {
        // C1-DTLZ3: infeasible strictly between r^2 and 16.
        const auto p = C1Dtlz3<3>::create(12);
        auto x = halves(12);
        x[5] = 0.0;  // g > 0 moves the point out to radius 1 + g
        const auto f = eval(p, x);
        double s = 0;
        for (double v : f.values) s += v * v;
        // With s the squared radius, the product is positive only for s between 16 and 81: s = 36
        // would give (-20) * (-45) = 900. Here g is about 25, so s is about 676 and the product is
        // negative, which leaves no violation. The comparison is exact, so s and the product must
        // round just as the problem's own arithmetic does.
        EXPECT_EQ(p.constraints(x).inequalities[0], (16 - s) * (s - 81));
        EXPECT_EQ(f.violation, std::max(0.0, (16 - s) * (s - 81)));
    }
    // A NaN gene: the invalid evaluation; NaN constraint values.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The NaN sits in a position gene here and in a distance gene on the next line, so both parts
    // of the genome are covered.
    expect_invalid(eval(C3Dtlz4<3>::create(7), {0.5, nan, 0.5, 0.5, 0.5, 0.5, 0.5}));
    expect_invalid(eval(C2Dtlz2<2>::create(3), {0.5, 0.5, nan}));
    EXPECT_TRUE(std::isnan(C2Dtlz2<2>::create(3).constraints(std::vector<double>{0.5, 0.5, nan}).inequalities[0]));
    // A genome of 2 genes for a problem built with 8 variables stops with a failure instead of
    // giving an invalid evaluation.
    EXPECT_THROW((void)eval(C1Dtlz1<4>::create(8), {0.5, 0.5}), InternalFailure);
    // Nadir points.
    EXPECT_EQ(C1Dtlz1<3>::create(7).nadir_point(), filled<3>(0.5));
    // The nadir is 2 because the constrained front reaches 2 on each axis, as the front tests
    // below show.
    EXPECT_EQ(C3Dtlz4<4>::create(8).nadir_point(), filled<4>(2.0));
    EXPECT_EQ(C2Dtlz2<5>::create(14).nadir_point(), filled<5>(1.0));
    EXPECT_EQ(C3Dtlz1<6>::create(10).ideal_point(), filled<6>(0.0));
}

TEST(ConstrainedDtlz, ConstructionStopsInOrder) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::function<void()> make;
        const char* message;
    };
    // The first rows use one variable fewer than objectives; the create calls after the loop use
    // exactly as many and succeed, so the limit is fixed from both sides. Rows that break two
    // rules at once, such as a radius of 0 with 1 variable for 2 objectives, show by their message
    // which check runs first.
    const Case cases[] = {
        {[] { (void)C1Dtlz1<3>::create(2); }, "DTLZ1 needs at least as many variables as objectives"},
        {[] { (void)C3Dtlz1<2>::create(1); }, "DTLZ1 needs at least as many variables as objectives"},
        {[] { (void)C3Dtlz4<5>::create(4); }, "DTLZ4 needs at least as many variables as objectives"},
        {[] { (void)C2Dtlz2<4>::create(3); }, "DTLZ2 needs at least as many variables as objectives"},
        {[] { (void)C1Dtlz3<3>::create(2); }, "DTLZ3 needs at least as many variables as objectives"},
        {[] { (void)ConvexC2Dtlz2<5>::create(4); }, "DTLZ2 needs at least as many variables as objectives"},
        // No paper radius: reported before the variables are looked at.
        {[] { (void)C1Dtlz3<4>::create(1); }, "C1-DTLZ3 has no radius for 4 objectives in the paper: use with_radius"},
        {[] { (void)ConvexC2Dtlz2<4>::create(1); },
         "convex C2-DTLZ2 has no radius for 4 objectives in the paper: use with_radius"},
        {[] { (void)ConvexC2Dtlz2<2>::create(10); },
         "convex C2-DTLZ2 has no radius for 2 objectives in the paper: use with_radius"},
        // The radius before the variables.
        {[=] { (void)C1Dtlz3<2>::with_radius(1, 0.0); }, "C1-DTLZ3 needs a finite radius above 0"},
        {[=] { (void)C2Dtlz2<3>::with_radius(1, -0.0); }, "C2-DTLZ2 needs a finite radius above 0"},
        {[=] { (void)C2Dtlz2<3>::with_radius(1, nan); }, "C2-DTLZ2 needs a finite radius above 0"},
        {[=] { (void)ConvexC2Dtlz2<6>::with_radius(1, inf); }, "convex C2-DTLZ2 needs a finite radius above 0"},
        {[=] { (void)ConvexC2Dtlz2<6>::with_radius(1, -1.0); }, "convex C2-DTLZ2 needs a finite radius above 0"},
        {[=] { (void)C2Dtlz2<3>::with_radius(2, 0.3); }, "DTLZ2 needs at least as many variables as objectives"},
        {[=] { (void)C1Dtlz3<5>::with_radius(4, 3.0); }, "DTLZ3 needs at least as many variables as objectives"},
    };
    for (const Case& c : cases) expect_stops(c.make, c.message);
    const double tiny = std::numeric_limits<double>::denorm_min();
    // The smallest positive double is accepted and returned unchanged, so the lower limit is 0
    // itself and not some small margin.
    EXPECT_EQ(C2Dtlz2<2>::with_radius(2, tiny).radius(), tiny);
    EXPECT_EQ(ConvexC2Dtlz2<3>::create(3).radius(), 0.225);
    EXPECT_EQ(ConvexC2Dtlz2<5>::create(5).radius(), 0.225);
    EXPECT_EQ(C1Dtlz3<3>::create(3).radius(), 9.0);
    EXPECT_EQ(C1Dtlz3<5>::create(5).radius(), 12.5);
    EXPECT_EQ(C2Dtlz2<3>::create(3).radius(), 0.4);
    for (double r : {C2Dtlz2<2>::create(2).radius(), C2Dtlz2<4>::create(4).radius(), C2Dtlz2<5>::create(5).radius(),
                     C2Dtlz2<6>::create(6).radius()})
        EXPECT_EQ(r, 0.5);
    EXPECT_EQ(C1Dtlz1<4>::create(4).bounds().len(), 4u);
    // The C3 problems have one constraint for each objective, the C1 problems a single one.
    EXPECT_EQ(C3Dtlz4<6>::create(6).constraint_count(), 6u);
    EXPECT_EQ(C1Dtlz3<3>::create(12).constraint_count(), 1u);
}

TEST(ConstrainedDtlz, TwoObjectiveFronts) {
    const auto c3 = C3Dtlz1<2>::create(6);
    expect_points<2>(front_of(c3, 1), {{1, 0}}, 0);
    expect_points<2>(front_of(c3, 2), {{0, 1}, {1, 0}}, 0);
    // The middle point is where both constraints meet: f1 + 2 * f2 = 1 and 2 * f1 + f2 = 1 give
    // 1/3 for each. Points come in ascending order of the first objective.
    expect_points<2>(front_of(c3, 3), {{0, 1}, {1.0 / 3, 1.0 / 3}, {1, 0}}, 2e-5);
    expect_points<2>(front_of(C3Dtlz4<2>::create(6), 2), {{0, 2}, {2, 0}}, 0);
    expect_points<2>(front_of(C2Dtlz2<2>::create(11), 1), {{1, 0}}, 0);
    // The centre of the front is about 0.765 from either end, more than 0.2 + 0.2, so this radius
    // leaves three separate arcs.
    const auto narrow = C2Dtlz2<2>::with_radius(11, 0.2);
    expect_points<2>(front_of(narrow, 1), {{0, 1}}, 0);
    expect_points<2>(front_of(narrow, 2), {{0, 1}, {1, 0}}, 0);
    // Three arcs: one point each, the middle one within 0.2 of the centre.
    const auto three = front_of(narrow, 3);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[0], (Point2{0, 1}));
    EXPECT_EQ(three[2], (Point2{1, 0}));
    const double c = std::sqrt(0.5);
    EXPECT_LE(std::hypot(three[1][0] - c, three[1][1] - c), 0.2);
    EXPECT_GT(std::hypot(three[1][0] - c, three[1][1] - c), 0.15) << "the middle arc's start";
    // The ends of the convex front lie farthest from its centre line, at a squared distance of
    // 0.5; 0.8 * 0.8 = 0.64 is more than that, so no point passes.
    EXPECT_TRUE(front_of(ConvexC2Dtlz2<2>::with_radius(11, 0.8), 5).empty());
    expect_points<2>(front_of(C1Dtlz1<2>::create(6), 1), {{0, 0.5}}, 0);
    expect_points<2>(front_of(C1Dtlz1<2>::create(6), 2), {{0, 0.5}, {0.5, 0}}, 0);
    expect_points<2>(front_of(C1Dtlz3<2>::with_radius(11, 5), 1), {{0, 1}}, 0);
    // Exactly n points for every n once a candidate passes.
    for (std::uint64_t n : {4u, 7u, 100u, 1000u}) {
        // None of these counts divides by 3, so the three arcs cannot simply take equal shares.
        EXPECT_EQ(front_of(narrow, n).size(), n);
        EXPECT_EQ(front_of(ConvexC2Dtlz2<2>::with_radius(11, 0.3), n).size(), n);
    }
}

TEST(ConstrainedDtlz, LatticeFronts) {
    for (std::uint64_t n : {1u, 2u, 3u})
        expect_points<3>(front_of(C3Dtlz1<3>::create(7), n), {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}}, 0);
    // Lattices for three objectives have 3, 6, 10, 15 and so on points. The request is rounded up
    // to a full lattice, so 4 gives 6, just as 1 and 2 gave 3 above.
    EXPECT_EQ(front_of(C3Dtlz1<3>::create(7), 4).size(), 6u);
    expect_points<3>(front_of(C3Dtlz4<3>::create(7), 1), {{0, 0, 2}, {0, 2, 0}, {2, 0, 0}}, 0);
    // 12 is not a full lattice size: it is what the constraint leaves of a lattice larger than 10.
    // The requested count is therefore a minimum for the points that remain, not for those tried.
    EXPECT_EQ(front_of(ConvexC2Dtlz2<3>::create(12), 10).size(), 12u);
    EXPECT_EQ(front_of(C2Dtlz2<3>::create(12), 10).size(), 12u);
    // Beyond r^2 = (M - 1) / M the convex front keeps nothing and says so at once.
    EXPECT_TRUE(front_of(ConvexC2Dtlz2<3>::with_radius(12, 1.0), 10).empty());
    // For six objectives the limit on r^2 is 5/6, about 0.833: 0.92 squared is 0.8464 and keeps
    // nothing, while 0.9 squared is 0.81 and still leaves points.
    EXPECT_TRUE(front_of(ConvexC2Dtlz2<6>::with_radius(15, 0.92), 1).empty());
    EXPECT_FALSE(front_of(ConvexC2Dtlz2<6>::with_radius(15, 0.9), 1).empty());
    // Asking for 0 points gives an empty front on both the lattice and the two-objective path.
    EXPECT_TRUE(front_of(C2Dtlz2<4>::create(13), 0).empty());
    EXPECT_TRUE(front_of(ConvexC2Dtlz2<2>::with_radius(11, 0.1), 0).empty());
}

}  // namespace
}  // namespace quorlane::multi::problems
