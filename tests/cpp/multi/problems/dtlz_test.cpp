// DTLZ1 to DTLZ7 and the convex, scaled and inverted variants: known values, the
// invalid-evaluation rule, fronts checked by their defining identities, sample sizes
// and the ideal and nadir points.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "internal_failure.hpp"
#include "multi/problems/dtlz.hpp"
#include "multi/problems/dtlz_variants.hpp"
#include "multi/problems/mo_problem_test_support.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::multi::problems::dtlz_test {
namespace {

using test_support::eval;
using test_support::front_of;
using test_support::expect_bits;
using test_support::expect_invalid;
using test_support::expect_stops;
using test_support::expect_near;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double pi = 3.141592653589793;

// Takes the position genes by value so that it can append the distance genes to its own copy. The
// genome's length is decided here, independently of the count given to create, which the
// short-genome tests rely on.
std::vector<double> genome(std::vector<double> position, std::size_t distance_genes, double distance) {
    position.insert(position.end(), distance_genes, distance);
    return position;
}

TEST(Dtlz, KnownValues) {
    // Distance genes of 0.5 make g = 0, so f1 = 0.5 * 0.25 * 0.5, f2 = 0.5 * 0.25 * (1 - 0.5) and
    // f3 = 0.5 * (1 - 0.25).
    expect_bits(eval(Dtlz1<3>::create(7), genome({0.25, 0.5}, 5, 0.5)).values, {0.0625, 0.0625, 0.375});
    expect_bits(eval(Dtlz2<3>::create(12), genome({0, 0}, 10, 0.5)).values, {1.0, 0.0, 0.0});
    // DTLZ4 crowds towards f1: 0.5^100 pi / 2 is the whole angle, and sin x = x that small.
    expect_bits(eval(Dtlz4<2>::create(11), genome({0.5}, 10, 0.5)).values, {1.0, std::ldexp(pi, -101)});
    // Compared with a tolerance because the cosine and sine of pi/4 may round to neighbouring
    // doubles.
    expect_near(eval(Dtlz2<2>::create(11), genome({0.5}, 10, 0.5)).values, {std::sqrt(0.5), std::sqrt(0.5)}, 2e-16);
    // DTLZ5: at g = 0 every later angle is pi/4.
    expect_bits(eval(Dtlz5<3>::create(12), genome({0.5, 0.5}, 10, 0.5)).values,
                {0.5000000000000001, 0.5, 0.7071067811865475});
    expect_bits(eval(Dtlz5<2>::create(11), genome({0}, 10, 0.5)).values, {1.0, 0.0});
    // The double nearest pi/2 has a small positive cosine, and the exact comparison requires it to
    // come through unclamped.
    expect_bits(eval(Dtlz5<2>::create(11), genome({1}, 10, 0.5)).values, {6.123233995736766e-17, 1.0});
    {
        // g = 10 * 0.25 = 2.5 and theta2 = pi (1 + 2 g) / (4 (1 + g)) = 6 pi / 14.
        const double theta2 = 6.0 * pi / 14.0;
        expect_near(eval(Dtlz5<3>::create(12), genome({0, 1}, 10, 1.0)).values,
                    {3.5 * std::cos(theta2), 3.5 * std::sin(theta2), 0.0}, 1e-14);
    }
    // DTLZ6 with distance genes 0: g = 0, on DTLZ5's curve.
    expect_near(eval(Dtlz6<3>::create(12), genome({0.5, 0.9}, 10, 0.0)).values,
                {0.5, 0.5, std::sqrt(0.5)}, 1e-15);
    // With zeros g = 1, so f2 = (1 + g) * 2 = 4. With ones g = 10 and f2 = 11 * 2 - 1 * (1 + sin 3
    // pi) = 21. At 0.5 g = 5.5, and sin(1.5 pi) = -1 cancels the subtracted term, leaving 6.5 * 2
    // = 13.
    expect_bits(eval(Dtlz7<2>::create(21), genome({}, 21, 0.0)).values, {0.0, 4.0});
    expect_bits(eval(Dtlz7<2>::create(21), genome({}, 21, 1.0)).values, {1.0, 21.0});
    expect_bits(eval(Dtlz7<2>::create(21), genome({}, 21, 0.5)).values, {0.5, 13.0});
    // Each further objective adds 1 + g = 2 to the last value when the positions are 0.
    expect_bits(eval(Dtlz7<3>::create(22), genome({}, 22, 0.0)).values, {0.0, 0.0, 6.0});
    // DTLZ3 with distance genes 0.5 is DTLZ2 bit for bit (1 + g is exactly 1 in both).
    StreamRng rng = StreamRng::seed_from_u64(3);
    for (int i = 0; i < 20; ++i) {
        const auto x = genome({rng.next_f64(), rng.next_f64(), rng.next_f64()}, 10, 0.5);
        expect_bits(eval(Dtlz3<4>::create(13), x).values, eval(Dtlz2<4>::create(13), x).values);
    }
}

TEST(Dtlz, InvalidEvaluationRule) {
    // NaN is tried in a position gene and in a distance gene, since the two reach the objectives
    // by different routes: through the shape factors and through g.
    expect_invalid(eval(Dtlz1<3>::create(7), genome({0.25, nan}, 5, 0.5)));
    expect_invalid(eval(Dtlz2<3>::create(12), genome({0.25, 0.5}, 10, nan)));
    expect_invalid(eval(Dtlz4<5>::create(14), genome({nan, 0.1, 0.2, 0.3}, 10, 0.5)));
    // A negative gene to the power 0.1; DTLZ7 without distance genes (k = 0).
    expect_invalid(eval(Dtlz6<2>::create(11), genome({0.5}, 10, -0.1)));
    // Two genes are just the positions, so g divides by k = 0 with an empty sum, which is NaN.
    expect_invalid(eval(Dtlz7<3>::create(22), genome({0.5, 0.5}, 0, 0.0)));
    expect_invalid(eval(ConvexDtlz2<3>::create(12), genome({0.5, 0.5}, 10, nan)));
    expect_invalid(eval(InvertedDtlz1<2>::create(6), genome({nan}, 5, 0.5)));
    // -0 comes back as +0.
    expect_bits(eval(Dtlz7<2>::create(21), genome({-0.0}, 20, 0.0)).values, {0.0, 4.0});
    const auto scaled = eval(ScaledDtlz1<2>::create(6), genome({-0.0}, 5, 0.5));
    expect_bits(scaled.values, {0.0, 5.0});
    EXPECT_EQ(scaled.violation, 0.0);
    // An infinite objective passes unchanged: with a gene of 1e300 DTLZ1's g overflows.
    const auto huge = eval(Dtlz1<2>::create(6), genome({0.5}, 5, 1e300));
    // The squared offset of 1e300 overflows to infinity, and f1 = 0.5 * 0.5 * (1 + g) carries it
    // on. Infinity still orders correctly against other values, unlike NaN.
    EXPECT_EQ(huge.values[0], std::numeric_limits<double>::infinity());
}

TEST(Dtlz, ConstructionAndShortGenomes) {
    // A plain function pointer is enough here because the lambdas capture nothing.
    struct Case {
        void (*make)();
        const char* message;
    };
    const Case cases[] = {
        {[] { (void)Dtlz1<3>::create(2); }, "DTLZ1 needs at least as many variables as objectives"},
        {[] { (void)Dtlz4<6>::create(5); }, "DTLZ4 needs at least as many variables as objectives"},
        {[] { (void)Dtlz7<2>::create(1); }, "DTLZ7 needs at least as many variables as objectives"},
        {[] { (void)ConvexDtlz2<4>::create(3); }, "Convex DTLZ2 needs at least as many variables as objectives"},
        {[] { (void)ScaledDtlz1<2>::create(1); }, "Scaled DTLZ1 needs at least as many variables as objectives"},
        {[] { (void)InvertedDtlz1<5>::create(4); }, "Inverted DTLZ1 needs at least as many variables as objectives"},
        {[] { (void)ScaledDtlz1<3>::create(7).with_factor(0.0); },
         "Scaled DTLZ1's scaling factor is finite and positive, not 0"},
        {[] { (void)ScaledDtlz2<3>::create(12).with_factor(-1.0); },
         "Scaled DTLZ2's scaling factor is finite and positive, not -1"},
    };
    for (const Case& c : cases) expect_stops(c.make, c.message);
    // For these values the kind of failure is checked, not its text. -0.0 is in the list because
    // it must be refused like 0, and NaN because it fails ordinary comparisons.
    for (double bad : {-0.0, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), nan}) {
        EXPECT_THROW((void)ScaledDtlz2<2>::create(11).with_factor(bad), InternalFailure) << bad;
    }
    const double tiny = std::numeric_limits<double>::denorm_min();
    // The smallest positive double is accepted, so the lower limit is strictly 0.
    EXPECT_EQ(ScaledDtlz1<2>::create(6).with_factor(tiny).factor(), tiny);
    // The default factor depends on the number of objectives: 10 for five and 3 for six. The
    // powers grow with the objective's index, so six objectives already scale the last one by 3^5
    // = 243.
    EXPECT_EQ(ScaledDtlz1<5>::create(9).factor(), 10.0);
    EXPECT_EQ(ScaledDtlz2<6>::create(15).factor(), 3.0);
    // n = M is allowed (one distance gene); the genome's own length decides the rest.
    EXPECT_EQ(Dtlz2<3>::create(3).bounds().len(), 3u);
    // Twelve variables were declared but two are passed. Without distance genes DTLZ2's g is an
    // empty sum, 0, so the result is valid; DTLZ7 in the same position divides by zero and is
    // invalid.
    EXPECT_FALSE(eval(Dtlz2<3>::create(12), {0.5, 0.5}).is_invalid()) << "M - 1 genes are enough";
    EXPECT_THROW((void)eval(Dtlz2<3>::create(12), {0.5}), InternalFailure) << "short genomes are never read";
    EXPECT_THROW((void)eval(Dtlz7<6>::create(25), {0.5, 0.5}), InternalFailure);
    EXPECT_THROW((void)eval(ScaledDtlz1<4>::create(8), {}), InternalFailure);
    // The free function has the same guard as the class: five objectives need four position genes
    // and three are given.
    EXPECT_THROW((void)dtlz::dtlz1_objectives<5>(std::vector<double>{0.1, 0.2, 0.3}), InternalFailure);
}

TEST(Dtlz, InterfaceDefaults) {
    const Dtlz2<4> d2 = Dtlz2<4>::create(13);
    EXPECT_EQ(d2.name(), "DTLZ2");
    EXPECT_EQ(d2.constraint_count(), 0u);
    // An unconstrained problem still answers the constraint query, with two empty lists that agree
    // with the count of 0.
    const auto none = d2.constraints(std::vector<double>(13, 0.5));
    EXPECT_TRUE(none.inequalities.empty());
    EXPECT_TRUE(none.equalities.empty());
    EXPECT_EQ(d2.ideal_point(), (Point<4>{0, 0, 0, 0}));
    EXPECT_EQ(d2.nadir_point(), (Point<4>{1, 1, 1, 1}));
    EXPECT_EQ(Dtlz1<4>::create(8).nadir_point(), (Point<4>{0.5, 0.5, 0.5, 0.5}));
    EXPECT_EQ(Dtlz4<4>::create(13).nadir_point(), (Point<4>{1, 1, 1, 1}));
    EXPECT_TRUE(d2.reference_url().has_value());
    EXPECT_NE(d2.reference(), Dtlz5<4>::create(13).reference()) << "DTLZ5 to DTLZ7 cite the 2001 report";
    const auto bounds = Dtlz1<3>::create(7).bounds().bounds();
    ASSERT_EQ(bounds.size(), 7u);
    for (const auto& b : bounds) EXPECT_EQ(b, (Bound{0.0, 1.0}));
    EXPECT_EQ(ConvexDtlz2<3>::create(12).name(), "Convex DTLZ2");
    EXPECT_EQ(InvertedDtlz1<3>::create(7).name(), "Inverted DTLZ1");
    EXPECT_NE(InvertedDtlz1<3>::create(7).reference(), ScaledDtlz1<3>::create(7).reference());
}

TEST(Dtlz, SampleSizes) {
    struct Case {
        std::uint64_t asked, got;
        std::size_t size;
    };
    // Three objectives use a lattice of (H + 1)(H + 2) / 2 points, with the smallest H that
    // reaches n. 10 is exact at H = 3, 11 needs H = 4 with 15 points, and 91 is exact at H = 12. A
    // request for 0 gives a present but empty front.
    auto size3 = [](std::uint64_t n) { return Dtlz1<3>::create(7).optimal_front(n)->size(); };
    EXPECT_EQ(size3(0), 0u);
    EXPECT_EQ(size3(1), 3u);
    EXPECT_EQ(size3(10), 10u);
    EXPECT_EQ(size3(11), 15u);
    EXPECT_EQ(size3(91), 91u);
    // Two objectives need no rounding up, because H divisions of a line give H + 1 points.
    EXPECT_EQ(Dtlz2<2>::create(11).optimal_front(7)->size(), 7u);
    // Six objectives give 56 points with H = 3 and 126 with H = 4. Four objectives give 84 with H
    // = 6 and 120 with H = 7.
    EXPECT_EQ(Dtlz3<6>::create(15).optimal_front(100)->size(), 126u);
    EXPECT_EQ(Dtlz4<4>::create(13).optimal_front(100)->size(), 120u);
    EXPECT_EQ(ScaledDtlz2<3>::create(12).optimal_front(100)->size(), 105u);
    EXPECT_EQ(InvertedDtlz1<6>::create(10).optimal_front(100)->size(), 126u);
    EXPECT_EQ(ConvexDtlz2<3>::create(12).optimal_front(2)->size(), 3u);
    // DTLZ7 uses a product grid over the first M - 1 objectives, so the size is the next power
    // with that exponent: 4^2 = 16, 3^3 = 27 and 3^5 = 243, since 2^5 = 32 is below 100.
    EXPECT_EQ(Dtlz7<3>::create(22).optimal_front(10)->size(), 16u);
    EXPECT_EQ(Dtlz7<4>::create(23).optimal_front(10)->size(), 27u);
    EXPECT_EQ(Dtlz7<6>::create(25).optimal_front(100)->size(), 243u);
    EXPECT_EQ(Dtlz7<2>::create(21).optimal_front(37)->size(), 37u);
    // Two objectives can return a single point, the end where f1 = 0. From three on, the smallest
    // lattice already holds all M corners, as the five below show.
    EXPECT_EQ(Dtlz1<2>::create(6).optimal_front(1), (std::vector<Point2>{{0, 0.5}}));
    EXPECT_EQ(Dtlz4<2>::create(11).optimal_front(1), (std::vector<Point2>{{0, 1}}));
    const auto corners = Dtlz2<5>::create(14).optimal_front(1);
    ASSERT_EQ(corners->size(), 5u);
    EXPECT_EQ(corners->front(), (Point<5>{0, 0, 0, 0, 1}));
}

TEST(Dtlz, DegenerateFronts) {
    EXPECT_TRUE(Dtlz5<2>::create(11).optimal_front(0)->empty());
    // The curve starts at the angle 0, so one point means f1 = 1, the opposite end from DTLZ1 to
    // DTLZ4.
    EXPECT_EQ(Dtlz5<2>::create(11).optimal_front(1), (std::vector<Point2>{{1, 0}}));
    EXPECT_EQ(Dtlz6<3>::create(12).optimal_front(1), (std::vector<Point<3>>{{0.7071067811865476, 0.7071067811865475, 0}}));
    // From four objectives on the front and nadir are reported as unknown with an empty optional,
    // which callers must tell apart from the empty list for a request of 0. The ideal point is
    // still given.
    EXPECT_FALSE(Dtlz5<4>::create(13).optimal_front(10).has_value());
    EXPECT_FALSE(Dtlz6<6>::create(15).nadir_point().has_value());
    EXPECT_EQ(Dtlz6<5>::create(14).ideal_point(), (Point<5>{0, 0, 0, 0, 0}));
    EXPECT_EQ(Dtlz5<2>::create(11).nadir_point(), (Point2{1, 1}));
    // f1 = f2 on the curve, so both peak at the square root of 1/2 while f3 reaches 1.
    EXPECT_EQ(Dtlz5<3>::create(12).nadir_point(), (Point<3>{0.7071067811865476, 0.7071067811865475, 1}));
    // The three-objective curve: f1 = f2 and f1^2 + f2^2 + f3^2 = 1, the angle even.
    const auto curve = Dtlz5<3>::create(12).optimal_front(50).value();
    ASSERT_EQ(curve.size(), 50u);
    for (std::size_t i = 0; i < curve.size(); ++i) {
        const auto& p = curve[i];
        EXPECT_NEAR(p[0], p[1], 2e-16);
        EXPECT_NEAR(p[0] * p[0] + p[1] * p[1] + p[2] * p[2], 1.0, 1e-12);
        // Fifty points make 49 steps of the angle, with both ends 0 and pi/2 included.
        EXPECT_NEAR(p[2], std::sin(static_cast<double>(i) / 49.0 * pi / 2), 1e-12);
    }
}

// The axis values lie in two separate ranges, one from 0 to 0.2514 and one ending at 0.8594. The
// lower range receives the extra value when the count is odd, so 1 gives just 0, and 5 gives three
// values below and two above.
TEST(Dtlz, Dtlz7AxisValuesAndGrid) {
    EXPECT_EQ(dtlz::dtlz7_axis_values(1), (std::vector<double>{0.0}));
    EXPECT_EQ(dtlz::dtlz7_axis_values(2), (std::vector<double>{0.0, 0.8594008566447239}));
    EXPECT_EQ(dtlz::dtlz7_axis_values(5), (std::vector<double>{0, 0.12570591804445855, 0.2514118360889171,
                                                               0.7455136936723925, 0.8594008566447239}));
    const auto ten = dtlz::dtlz7_axis_values(10);
    ASSERT_EQ(ten.size(), 10u);
    EXPECT_EQ(ten[0], 0.0);
    // Ten values split five and five, so index 4 is the end of the lower range and index 5 is
    // already in the upper one.
    EXPECT_EQ(ten[4], 0.2514118360889171);
    EXPECT_EQ(ten[5], 0.6771813958889938);
    EXPECT_EQ(ten[9], 0.8594008566447239);
    EXPECT_EQ(Dtlz7<2>::create(21).optimal_front(1), (std::vector<Point2>{{0, 4}}));
    EXPECT_EQ(Dtlz7<2>::create(21).optimal_front(2),
              (std::vector<Point2>{{0, 4}, {0.8594008566447239, 2.3070043655015775}}));
    // Three points put two in the lower range, its start and its end, so the middle point is that
    // end rather than a midpoint of the whole axis.
    EXPECT_EQ(Dtlz7<2>::create(21).optimal_front(3)->at(1), (Point2{0.2514118360889171, 3.5731943350767637}));
    // At g = 1 the last objective is 2M minus a separate amount per earlier objective. The
    // coordinate 0.8594 takes off about 1.693, once in the middle two points and twice in the
    // last: 6, 4.307 and 2.614.
    const std::vector<Point<3>> four = {{0, 0, 6},
                                        {0, 0.8594008566447239, 4.3070043655015775},
                                        {0.8594008566447239, 0, 4.3070043655015775},
                                        {0.8594008566447239, 0.8594008566447239, 2.6140087310031546}};
    EXPECT_EQ(Dtlz7<3>::create(22).optimal_front(2), four);
    // Two values per axis give 2^2 = 4 points, enough for 2 and for 4. A fifth point needs three
    // per axis, which gives 9.
    EXPECT_EQ(Dtlz7<3>::create(22).optimal_front(4), four);
    EXPECT_EQ(Dtlz7<3>::create(22).optimal_front(5)->size(), 9u);
    // Indices past k wrap around; an empty list or k = 0 is never read.
    const auto axis = dtlz::dtlz7_axis_values(4);
    // With k = 4 the index 5 wraps to 5 - 4 = 1.
    EXPECT_EQ(dtlz::dtlz7_grid_points(axis, 4, 5, 6)[0], dtlz::dtlz7_grid_points(axis, 4, 1, 2)[0]);
    // The range 3 to 3 is empty, so k = 0 does no harm here. With one point to make, k = 0 must
    // stop, and so must k = 5, which exceeds the four values in the list.
    EXPECT_TRUE(dtlz::dtlz7_grid_points({}, 0, 3, 3).empty());
    EXPECT_THROW((void)dtlz::dtlz7_grid_points(axis, 0, 0, 1), InternalFailure);
    EXPECT_THROW((void)dtlz::dtlz7_grid_points(axis, 5, 0, 1), InternalFailure);
    // The last coordinate of the ideal is 2M - 1.693 (M - 1), with the earlier objectives at their
    // upper end: 4 - 1.693 = 2.307 for M = 2 and 12 - 8.465 = 3.535 for M = 6. The nadir's last
    // coordinate is 2M, reached when they are 0.
    const double ideals[] = {2.3070043655015775, 2.6140087310031546, 2.9210130965047316, 3.228017462006309,
                             3.5350218275078866};
    EXPECT_EQ(Dtlz7<2>::create(21).ideal_point(), (Point2{0, ideals[0]}));
    EXPECT_EQ(Dtlz7<3>::create(22).ideal_point(), (Point<3>{0, 0, ideals[1]}));
    EXPECT_EQ(Dtlz7<4>::create(23).ideal_point()->back(), ideals[2]);
    EXPECT_EQ(Dtlz7<5>::create(24).ideal_point()->back(), ideals[3]);
    EXPECT_EQ(Dtlz7<6>::create(25).ideal_point()->back(), ideals[4]);
    EXPECT_EQ(Dtlz7<4>::create(23).nadir_point(),
              (Point<4>{0.8594008566447239, 0.8594008566447239, 0.8594008566447239, 8}));
}

// Sums of the powers of the coordinates, an independent check of each front.
template <std::size_t M>
double power_sum(const Point<M>& p, double power) {
    double s = 0;
    for (double v : p) s += std::pow(v, power);
    return s;
}

// Checks sampled fronts and evaluated genomes against the same equations, so that an error shared
// by the sampler and the evaluator would still show. M is a template argument, so the caller names
// each size, and the trace adds it to failure messages.
template <std::size_t M>
void check_fronts_and_optimal_genomes() {
    SCOPED_TRACE(testing::Message() << "M = " << M);
    StreamRng rng = StreamRng::seed_from_u64(1000 + M);
    // Holds rng by reference, so successive calls continue one stream and give different
    // positions.
    auto random_position = [&] {
        std::vector<double> x;
        for (std::size_t i = 0; i + 1 < M; ++i) x.push_back(rng.next_f64());
        return x;
    };
    for (const auto& p : front_of(Dtlz1<M>::create(M + 4), 60)) EXPECT_NEAR(power_sum<M>(p, 1), 0.5, 1e-12);
    for (const auto& p : front_of(Dtlz2<M>::create(M + 9), 60)) EXPECT_NEAR(power_sum<M>(p, 2), 1.0, 1e-12);
    // Inversion replaces each f by 0.5 - f. The M terms give 0.5 M, and the original sum of 0.5
    // comes off, leaving 0.5 (M - 1).
    for (const auto& p : front_of(InvertedDtlz1<M>::create(M + 4), 60)) {
        EXPECT_NEAR(power_sum<M>(p, 1), 0.5 * (M - 1), 1e-12);
    }
    for (const auto& p : front_of(ConvexDtlz2<M>::create(M + 9), 60)) {
        // The first M - 1 sphere coordinates are raised to the fourth power and the last is
        // squared. Taking the roots of the first ones turns the total back into a sum of squares,
        // which is 1.
        double s = p[M - 1];
        for (std::size_t i = 0; i + 1 < M; ++i) s += std::sqrt(p[i]);
        EXPECT_NEAR(s, 1.0, 1e-12);
    }
    const auto scaled = ScaledDtlz2<M>::create(M + 9).with_factor(7.0);
    // Taken by value because the loop undoes the scaling in place, dividing objective i by 7^i,
    // before the sphere equation is tested.
    for (auto p : front_of(scaled, 60)) {
        for (std::size_t i = 0; i < M; ++i) p[i] /= std::pow(7.0, static_cast<double>(i));
        EXPECT_NEAR(power_sum<M>(p, 2), 1.0, 1e-12);
    }
    for (const auto& p : front_of(Dtlz7<M>::create(M + 19), 50)) {
        // The front is where g = 1: f_M = 2 (M - sum f_m (1 + sin 3 pi f_m) / 2).
        double c = 0;
        for (std::size_t m = 0; m + 1 < M; ++m) c += p[m] / 2 * (1 + std::sin(3 * pi * p[m]));
        EXPECT_NEAR(p[M - 1], 2 * (M - c), 1e-12);
    }
    // Optimal genomes: distance genes 0.5 (0 for DTLZ6 and DTLZ7) put any position on
    // the front.
    for (int trial = 0; trial < 20; ++trial) {
        const auto position = random_position();
        // The ten distance genes fit the M + 9 variables given to create below, also for DTLZ1,
        // which has M + 4 in the front check above.
        const auto half = genome(position, 10, 0.5);
        EXPECT_NEAR(power_sum<M>(eval(Dtlz1<M>::create(M + 9), half).values, 1), 0.5, 1e-12);
        EXPECT_NEAR(power_sum<M>(eval(Dtlz2<M>::create(M + 9), half).values, 2), 1.0, 1e-12);
        EXPECT_NEAR(power_sum<M>(eval(Dtlz3<M>::create(M + 9), half).values, 2), 1.0, 1e-12);
        EXPECT_NEAR(power_sum<M>(eval(Dtlz4<M>::create(M + 9), half).values, 2), 1.0, 1e-12);
        EXPECT_NEAR(power_sum<M>(eval(Dtlz5<M>::create(M + 9), half).values, 2), 1.0, 1e-12);
        // DTLZ6 sums the distance genes to the power 0.1, so g vanishes at 0 and not at 0.5.
        EXPECT_NEAR(power_sum<M>(eval(Dtlz6<M>::create(M + 9), genome(position, 10, 0.0)).values, 2), 1.0, 1e-12);
        EXPECT_NEAR(power_sum<M>(eval(InvertedDtlz1<M>::create(M + 9), half).values, 1), 0.5 * (M - 1), 1e-12);
        const auto f7 = eval(Dtlz7<M>::create(M + 19), genome(position, 20, 0.0)).values;
        double c = 0;
        for (std::size_t m = 0; m + 1 < M; ++m) c += position[m] / 2 * (1 + std::sin(3 * pi * position[m]));
        EXPECT_NEAR(f7[M - 1], 2 * (M - c), 1e-12);
        // On DTLZ5's curve every later angle is pi/4, so f1 = f2 whatever the genes.
        if constexpr (M >= 3) {
            // With two objectives there is no later angle, and f1 and f2 are then the cosine and
            // sine of a free angle, so the check is compiled for three and more.
            const auto f5 = eval(Dtlz5<M>::create(M + 9), half).values;
            EXPECT_NEAR(f5[0], f5[1], 1e-15);
        }
    }
}

TEST(Dtlz, FrontsByIdentityAndOptimalGenomes) {
    check_fronts_and_optimal_genomes<2>();
    check_fronts_and_optimal_genomes<3>();
    check_fronts_and_optimal_genomes<4>();
    check_fronts_and_optimal_genomes<5>();
    check_fronts_and_optimal_genomes<6>();
}

TEST(DtlzVariants, KnownValuesAndFronts) {
    // The sphere point is (0.5, 0.5, 0.7071): 0.5^4 = 0.0625 for the first two and 0.7071^2 = 0.5
    // for the last.
    expect_near(eval(ConvexDtlz2<3>::create(12), genome({0.5, 0.5}, 10, 0.5)).values, {0.0625, 0.0625, 0.5}, 1e-15);
    // DTLZ1 gives (0.125, 0.125, 0.25) here. The scaled variant multiplies by 1, 10 and 100, and
    // the inverted one subtracts from 0.5.
    expect_bits(eval(ScaledDtlz1<3>::create(7), genome({0.5, 0.5}, 5, 0.5)).values, {0.125, 1.25, 25.0});
    expect_bits(eval(InvertedDtlz1<3>::create(7), genome({0.5, 0.5}, 5, 0.5)).values, {0.375, 0.375, 0.25});
    const auto s2 = eval(ScaledDtlz2<2>::create(11), genome({1.0}, 10, 0.5)).values;
    EXPECT_NEAR(s2[0], 6.1e-17, 1e-18);
    EXPECT_EQ(s2[1], 10.0);
    EXPECT_EQ(ConvexDtlz2<2>::create(11).optimal_front(1), (std::vector<Point2>{{0, 1}}));
    EXPECT_EQ(ScaledDtlz1<2>::create(6).optimal_front(1), (std::vector<Point2>{{0, 5}}));
    EXPECT_EQ(ScaledDtlz2<2>::create(11).optimal_front(1), (std::vector<Point2>{{0, 10}}));
    // Inversion turns the first lattice point (0, 0.5) into (0.5, 0), so this front runs from high
    // f1 to low, the reverse of the scaled one.
    EXPECT_EQ(InvertedDtlz1<2>::create(6).optimal_front(1), (std::vector<Point2>{{0.5, 0}}));
    EXPECT_EQ(InvertedDtlz1<2>::create(6).optimal_front(3), (std::vector<Point2>{{0.5, 0}, {0.25, 0.25}, {0, 0.5}}));
    EXPECT_EQ(ScaledDtlz1<2>::create(6).optimal_front(3), (std::vector<Point2>{{0, 5}, {0.25, 2.5}, {0.5, 0}}));
    const auto convex = ConvexDtlz2<2>::create(11).optimal_front(3).value();
    EXPECT_EQ(convex[0], (Point2{0, 1}));
    // The middle coordinates go through a square root and powers, so they are compared with a
    // tolerance while the ends stay exact.
    expect_near(convex[1], {0.25, 0.5}, 1e-15);
    EXPECT_EQ(convex[2], (Point2{1, 0}));
    EXPECT_TRUE(ScaledDtlz2<4>::create(13).optimal_front(0)->empty());
    // Six objectives use the factor 3, so the last value is 0.5 * 243 = 121.5. Four objectives
    // below use 10.
    EXPECT_EQ(ScaledDtlz1<6>::create(10).nadir_point(), (Point<6>{0.5, 1.5, 4.5, 13.5, 40.5, 121.5}));
    EXPECT_EQ(ScaledDtlz2<4>::create(13).nadir_point(), (Point<4>{1, 10, 100, 1000}));
    EXPECT_EQ(InvertedDtlz1<3>::create(7).nadir_point(), (Point<3>{0.5, 0.5, 0.5}));
    EXPECT_EQ(ConvexDtlz2<3>::create(12).nadir_point(), (Point<3>{1, 1, 1}));
    EXPECT_EQ(ScaledDtlz1<5>::create(9).ideal_point(), (Point<5>{0, 0, 0, 0, 0}));
}

TEST(Dtlz, TwoObjectiveSamplesAreNondominated) {
    using test_support::mutually_nondominated;
    EXPECT_TRUE(mutually_nondominated(front_of(Dtlz1<2>::create(6), 150)));
    EXPECT_TRUE(mutually_nondominated(front_of(Dtlz2<2>::create(11), 150)));
    EXPECT_TRUE(mutually_nondominated(front_of(Dtlz5<2>::create(11), 150)));
    // The gap between DTLZ7's two axis ranges matters here: positions just past 0.2514 have a
    // higher f2 than that point and would be dominated by it.
    EXPECT_TRUE(mutually_nondominated(front_of(Dtlz7<2>::create(21), 150)));
    EXPECT_TRUE(mutually_nondominated(front_of(ConvexDtlz2<2>::create(11), 150)));
    EXPECT_TRUE(mutually_nondominated(front_of(ScaledDtlz1<2>::create(6), 150)));
    EXPECT_TRUE(mutually_nondominated(front_of(ScaledDtlz2<2>::create(11), 150)));
    EXPECT_TRUE(mutually_nondominated(front_of(InvertedDtlz1<2>::create(6), 150)));
    // Despite the test's name, two samples with three objectives are checked as well: a lattice of
    // 105 points and a 10 by 10 grid.
    EXPECT_TRUE(mutually_nondominated(front_of(Dtlz2<3>::create(12), 100)));
    EXPECT_TRUE(mutually_nondominated(front_of(Dtlz7<3>::create(22), 100)));
}

}  // namespace
}  // namespace quorlane::multi::problems
