// WFG1 to WFG9: published objective values of one genome for two and three objectives,
// the toolkit's known values, the parameter checks, the invalid evaluation, and the
// front samples (known points, sizes, and the identities every front point meets).

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "internal_failure.hpp"
#include "multi/problems/mo_problem_test_support.hpp"
#include "multi/problems/wfg.hpp"

namespace quorlane::multi::problems::wfg::wfg_test {
namespace {

using test_support::eval;
using test_support::expect_invalid;
using test_support::mutually_nondominated;

template <std::size_t M>
std::unique_ptr<RealProblem<M>> make(int member, std::uint64_t k, std::uint64_t l) {
    switch (member) {
        case 1: return std::make_unique<Wfg1<M>>(Wfg1<M>::create(k, l));
        case 2: return std::make_unique<Wfg2<M>>(Wfg2<M>::create(k, l));
        case 3: return std::make_unique<Wfg3<M>>(Wfg3<M>::create(k, l));
        case 4: return std::make_unique<Wfg4<M>>(Wfg4<M>::create(k, l));
        case 5: return std::make_unique<Wfg5<M>>(Wfg5<M>::create(k, l));
        case 6: return std::make_unique<Wfg6<M>>(Wfg6<M>::create(k, l));
        case 7: return std::make_unique<Wfg7<M>>(Wfg7<M>::create(k, l));
        case 8: return std::make_unique<Wfg8<M>>(Wfg8<M>::create(k, l));
        default: return std::make_unique<Wfg9<M>>(Wfg9<M>::create(k, l));
    }
}

// k for M objectives as the registry sets it.
std::uint64_t default_k(std::size_t m) { return m == 2 ? 4 : 2 * (m - 1); }

std::string failure_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const InternalFailure& e) {
        return e.what();
    }
    return "";
}

bool within_relative(double got, double want, double rel) { return std::fabs(got - want) <= rel * std::fabs(want); }

const std::vector<double> worked_genome = {0.2, 1.5, 0.9, 4.0, 6.5, 2.4, 10.0, 7.2};

TEST(Wfg, WorkedGenomeForTwoAndThreeObjectives) {
    struct Case {
        int member;
        std::array<double, 2> two;
        std::array<double, 3> three;
    };
    const Case cases[] = {
        {1, {2.901314884, 0.9900713025}, {2.820700263, 0.9827073836, 1.000770060}},
        {2, {0.6059408277, 4.319121071}, {0.4314601549, 0.5546202990, 5.428757468}},
        {3, {0.9764194139, 3.288919414}, {0.6170123626, 0.9577335165, 4.988919414}},
        {4, {0.9640457906, 3.876748515}, {0.4883312126, 1.709702415, 5.665703708}},
        {5, {2.294759502, 2.806536969}, {2.021723796, 2.524557808, 3.806772393}},
        {6, {1.580196463, 3.656264922}, {1.075105605, 1.966150262, 5.567427480}},
        {7, {1.190093063, 4.076687677}, {0.7107698783, 1.963665857, 5.845665010}},
        {8, {1.291228166, 4.052075151}, {0.7922940349, 1.708114202, 6.023407587}},
        {9, {2.600779398, 2.341298286}, {2.570416456, 1.673771528, 2.938905659}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("WFG" + std::to_string(c.member));
        const auto two = eval(*make<2>(c.member, 4, 4), worked_genome);
        const auto three = eval(*make<3>(c.member, 4, 4), worked_genome);
        for (std::size_t m = 0; m < 2; ++m) EXPECT_TRUE(within_relative(two.values[m], c.two[m], 6e-10)) << m;
        for (std::size_t m = 0; m < 3; ++m) EXPECT_TRUE(within_relative(three.values[m], c.three[m], 6e-10)) << m;
        EXPECT_EQ(two.violation, 0.0);
    }
}

TEST(Wfg, GenomeOfZeros) {
    // WFG1's distance genes become 1 (t_2 = 1, h_1 = 0, h_2 = 1); WFG2 and WFG3 reduce each
    // pair of ones to 2/3; WFG4 maps every gene to 1, so cos(pi/2) leaves its last bit.
    const std::vector<double> zeros(8, 0.0);
    test_support::expect_bits<2>(eval(*make<2>(1, 4, 4), zeros).values, {1.0, 5.0});
    test_support::expect_bits<2>(eval(*make<2>(2, 4, 4), zeros).values, {0.6666666666666666, 4.666666666666667});
    test_support::expect_bits<2>(eval(*make<2>(3, 4, 4), zeros).values, {0.6666666666666666, 4.666666666666667});
    test_support::expect_bits<2>(eval(*make<2>(4, 4, 4), zeros).values, {3.0, 1.0000000000000002});
}

TEST(Wfg, ToolkitValues) {
    const std::vector<double> pair = {0.2, 0.5};
    EXPECT_EQ(r_nonsep(pair, 2), 0.43333333333333335) << "(0.2 + 0.3 + 0.5 + 0.3) / 3";
    const std::vector<double> ring = {0.1, 0.4, 0.9};
    // A = s = 3: each value plus its distances to the next two, over s(s + 1)/2 = 6.
    EXPECT_DOUBLE_EQ(r_nonsep(ring, 3), (0.1 + 0.3 + 0.8 + 0.4 + 0.5 + 0.3 + 0.9 + 0.8 + 0.5) / 6);
    EXPECT_EQ(s_linear(0.35, 0.35), 0.0);
    EXPECT_EQ(s_linear(0.0, 0.35), 1.0);
    EXPECT_EQ(b_flat(0.0), 0.0);
    EXPECT_EQ(b_flat(0.8), 0.8) << "inside the flat region";
    EXPECT_EQ(b_flat(0.77), 0.8);
    EXPECT_EQ(b_flat(1.0), 1.0);
    // With u = 0.5 the exponent is 0.9999999999999999, so a gene moves in its last bits.
    EXPECT_GT(b_param(0.1, 0.5), 0.1);
    EXPECT_NEAR(b_param(0.1, 0.5), std::pow(0.1, 0.9999999999999999), 2e-17);
    EXPECT_EQ(shape_positions<2>({0.1, 0.0}, false)[0], 0.09999999999999998);
    // WFG3's later positions collapse to 0.5 when t_M is 0.
    EXPECT_EQ(shape_positions<3>({0.2, 0.9, 0.0}, true)[1], 0.5);
    EXPECT_EQ(s_multi(0.35, 10.0), 0.0);
    EXPECT_EQ(s_decept(0.35), 0.0);
    EXPECT_EQ(s_multi(0.0, 10.0), 1.0);
    EXPECT_EQ(b_poly(0.0, 0.02), 0.0);
    EXPECT_TRUE(std::isnan(clamp(std::numeric_limits<double>::quiet_NaN())));
}

TEST(Wfg, ParameterChecksInOrder) {
    struct Case {
        std::size_t m;
        const char* name;
        std::uint64_t k, l;
        bool even;
        const char* message;
    };
    const Case cases[] = {
        {2, "WFG4", 0, 20, false, "WFG4 needs a positive multiple of M − 1 = 1 position parameters, not 0"},
        {3, "WFG4", 3, 20, false, "WFG4 needs a positive multiple of M − 1 = 2 position parameters, not 3"},
        {3, "WFG4", 4, 20, false, ""},
        {4, "WFG4", 4, 20, false, "WFG4 needs a positive multiple of M − 1 = 3 position parameters, not 4"},
        {2, "WFG4", 0, 0, false, "WFG4 needs a positive multiple of M − 1 = 1 position parameters, not 0"},
        {2, "WFG5", 4, 0, false, "WFG5 needs at least 1 distance parameter"},
        {2, "WFG2", 4, 3, true, "WFG2 needs an even number of distance parameters, not 3"},
        {2, "WFG1", 4, 3, false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(failure_of([&] { check_parameters(c.m, c.name, c.k, c.l, c.even); }), c.message) << c.m << c.k;
    }
    EXPECT_EQ(failure_of([] { Wfg3<2>::create(4, 5); }), "WFG3 needs an even number of distance parameters, not 5");
    EXPECT_EQ(failure_of([] { Wfg9<6>::create(4, 2); }),
              "WFG9 needs a positive multiple of M − 1 = 5 position parameters, not 4");
}

TEST(Wfg, BoundsLengthsAndNaN) {
    const auto wfg4 = Wfg4<2>::create(4, 20);
    const Real bounds = wfg4.bounds();
    ASSERT_EQ(bounds.len(), 24u);
    EXPECT_EQ(bounds.bounds().front(), (Bound{0.0, 2.0}));
    EXPECT_EQ(bounds.bounds().back(), (Bound{0.0, 48.0}));
    for (std::size_t len : {23u, 25u}) {
        const std::vector<double> genome(len, 1.0);
        EXPECT_EQ(failure_of([&] { wfg4.evaluate(genome); }).rfind("WFG takes genomes of k + l genes", 0), 0u) << len;
    }
    for (int member = 1; member <= 9; ++member) {
        SCOPED_TRACE(member);
        std::vector<double> genome = worked_genome;
        genome[member % 8] = std::numeric_limits<double>::quiet_NaN();
        expect_invalid(eval(*make<3>(member, 4, 4), genome));
    }
    // A negative position gene gives WFG1 a NaN power; a negative distance gene is
    // brought back by the shift first.
    std::vector<double> negative = worked_genome;
    negative[0] = -1.0;
    expect_invalid(eval(*make<2>(1, 4, 4), negative));
    negative = worked_genome;
    negative[6] = -1.0;
    EXPECT_FALSE(eval(*make<2>(1, 4, 4), negative).is_invalid());
}

TEST(Wfg, IdealAndNadirPoints) {
    EXPECT_EQ(Wfg1<4>::create(6, 20).nadir_point(), (Point<4>{2, 4, 6, 8}));
    EXPECT_EQ(Wfg9<4>::create(6, 20).ideal_point(), (Point<4>{0, 0, 0, 0}));
    EXPECT_FALSE(Wfg3<3>::create(4, 20).ideal_point().has_value());
    EXPECT_FALSE(Wfg3<3>::create(4, 20).nadir_point().has_value());
    EXPECT_FALSE(Wfg3<6>::create(10, 20).optimal_front(5).has_value());
    const auto wfg3 = Wfg3<2>::create(4, 20);
    EXPECT_EQ(wfg3.ideal_point(), (Point2{0, 0}));
    EXPECT_EQ(wfg3.nadir_point(), (Point2{2, 4}));
    EXPECT_EQ(wfg3.optimal_front(3), (std::vector<Point2>{{0, 4}, {1, 2}, {2, 0}}));
    EXPECT_EQ(wfg3.name(), "WFG3");
    EXPECT_EQ(wfg3.reference(), Wfg7<5>::create(8, 2).reference());
}

// ---- Front samples -----------------------------------------------------------------------

template <std::size_t M>
std::optional<std::vector<Point<M>>> front(int member, std::uint64_t n) {
    return make<M>(member, default_k(M), 2)->optimal_front(n);
}

template <std::size_t M>
void expect_empty_at_zero() {
    for (int member = 1; member <= 9; ++member) {
        const auto sample = front<M>(member, 0);
        if (member == 3 && M > 2) EXPECT_FALSE(sample.has_value());
        else EXPECT_TRUE(sample.value().empty()) << member << " " << M;
    }
}

TEST(WfgFront, TwoObjectiveEnds) {
    expect_empty_at_zero<2>();
    expect_empty_at_zero<3>();
    expect_empty_at_zero<4>();
    expect_empty_at_zero<5>();
    expect_empty_at_zero<6>();
    for (int member = 1; member <= 9; ++member) {
        SCOPED_TRACE(member);
        EXPECT_EQ(front<2>(member, 1).value(), (std::vector<Point2>{{0, 4}}));
        const auto two = front<2>(member, 2).value();
        ASSERT_EQ(two.size(), 2u);
        EXPECT_EQ(two[0], (Point2{0, 4}));
        EXPECT_NEAR(two[1][0], 2.0, 1e-12);
        EXPECT_NEAR(two[1][1], 0.0, 1e-12);
    }
}

TEST(WfgFront, CurveSamples) {
    const std::vector<Point2> wfg1 = {{0, 4}, {0.2093, 2.8488}, {0.6495, 1.7895}, {1.2694, 0.8338}, {2, 0}};
    const std::vector<Point2> wfg2 = {{0, 4}, {0.3157, 2.9952}, {0.7655, 1.9940}, {1.3416, 0.9951}, {2, 0}};
    const auto got1 = wfg1_front_2d(5);
    const auto got2 = front<2>(2, 5).value();
    ASSERT_EQ(got1.size(), 5u);
    ASSERT_EQ(got2.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        test_support::expect_near<2>(got1[i], wfg1[i], 6e-5);
        test_support::expect_near<2>(got2[i], wfg2[i], 6e-5);
    }
    EXPECT_EQ(front<2>(1, 7).value(), wfg1_front_2d(7)) << "the problem's sample is the curve sampler";

    // The polyline through a dense sample measures the curves' lengths.
    const auto length = [](const std::vector<Point2>& points) {
        double sum = 0;
        for (std::size_t i = 1; i < points.size(); ++i)
            sum += std::hypot(points[i][0] - points[i - 1][0], points[i][1] - points[i - 1][1]);
        return sum;
    };
    EXPECT_NEAR(length(wfg1_front_2d(4001)), 4.8185, 1e-4);
    // WFG2's pieces measured finely: f1 = 2 (1 - cos(x pi / 2)), f2 = 4 (1 - x cos^2(5 pi x)).
    const auto pieces = disc_pieces();
    const auto wfg2_point = [](double x) {
        const double c = std::cos(5 * 3.141592653589793 * x);
        return Point2{2 * (1 - std::cos(x * 3.141592653589793 / 2)), 4 * (1 - x * c * c)};
    };
    double pieces_length = 0;
    for (const auto& [a, b] : pieces) {
        Point2 q = wfg2_point(a);
        for (int j = 1; j <= 20000; ++j) {
            const Point2 r = wfg2_point(a + (b - a) * j / 20000);
            pieces_length += std::hypot(r[0] - q[0], r[1] - q[1]);
            q = r;
        }
    }
    EXPECT_NEAR(pieces_length, 4.0452, 1e-4);

    // Every WFG2 point has its x_1 inside a piece: f1 = 2 (1 - cos(x_1 pi / 2)).
    const auto sample = front<2>(2, 301).value();
    for (const auto& p : sample) {
        const double x1 = std::acos(1.0 - p[0] / 2.0) * 2.0 / 3.141592653589793;
        bool inside = false;
        for (const auto& [a, b] : pieces) inside = inside || (x1 >= a - 1e-9 && x1 <= b + 1e-9);
        EXPECT_TRUE(inside) << x1;
    }
}

TEST(WfgFront, DiscPieces) {
    const std::vector<Interval> want = {{0, 0.0415885},         {0.1296925, 0.2095950}, {0.3549347, 0.4049933},
                                        {0.5640501, 0.6033555}, {0.7690985, 0.8025237}, {0.9724373, 1}};
    const auto pieces = disc_pieces();
    ASSERT_EQ(pieces.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_NEAR(pieces[i].first, want[i].first, 6e-8) << i;
        EXPECT_NEAR(pieces[i].second, want[i].second, 6e-8) << i;
    }
    const auto minima = disc_minima(0, 5);
    ASSERT_EQ(minima.size(), 5u);
    // Each minimum is a local minimum of the disc shape 1 - x cos^2(5 pi x).
    const auto shape = [](double x) { return 1 - x * std::cos(5 * 3.141592653589793 * x) * std::cos(5 * 3.141592653589793 * x); };
    for (double m : minima) {
        EXPECT_LE(shape(m), shape(m - 1e-6));
        EXPECT_LE(shape(m), shape(m + 1e-6));
    }
    EXPECT_TRUE(disc_minima(3, 3).empty());
}

TEST(WfgFront, LatticeSizes) {
    const std::vector<Point<3>> corners = {{0, 0, 6}, {0, 4, 0}, {2, 0, 0}};
    for (int member : {1, 2, 4, 5, 6, 7, 8, 9}) {
        SCOPED_TRACE(member);
        const auto one = front<3>(member, 1).value();
        ASSERT_EQ(one.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) test_support::expect_near<3>(one[i], corners[i], 1e-9);
    }
    for (int member : {1, 4, 9}) {
        EXPECT_EQ(front<3>(member, 10)->size(), 10u) << member;
        EXPECT_EQ(front<3>(member, 11)->size(), 15u) << member;
    }
    // Directions into gaps are dropped: H = 3 keeps 8 of 10; H = 6 keeps 25 of 28, H = 7
    // only 24 of 36, so 26 points need H = 8.
    EXPECT_EQ(front<3>(2, 10)->size(), 12u);
    EXPECT_EQ(front<3>(2, 25)->size(), 25u);
    EXPECT_EQ(front<3>(2, 26)->size(), 34u);
    // The refinement has limits: with no lattice above 36 points, 26 points stop at the
    // 24 survivors of H = 7, and with at most 63 points mapped in all at the 25 of H = 6.
    EXPECT_EQ(wfg2_lattice_front<3>(26, 36).size(), 24u);
    EXPECT_EQ(wfg2_lattice_front<3>(26, 1000, 63).size(), 25u);
    EXPECT_EQ(wfg2_lattice_front<3>(26, 45), front<3>(2, 26).value());
}

// The lattice point whose direction a front point was solved for: f_m / 2m is
// proportional to w_m + 1e-30, so the normalised shape vector times H is the lattice
// point's integer coordinates. Where an inner coordinate w_2 .. w_{M-1} is 0, a ratio
// of about 1e29 puts a position within a few ulps of 1, and the direction holds only to
// the resolution of that position (for five objectives a quarter of a lattice step at worst).
template <std::size_t M>
void expect_lattice_directions(int member, std::uint64_t n) {
    SCOPED_TRACE(::testing::Message() << "WFG" << member << " M=" << M << " n=" << n);
    const auto sample = front<M>(member, n).value();
    ASSERT_GE(sample.size(), n);
    const auto count = [](std::uint64_t h) {  // C(h + M - 1, M - 1)
        double c = 1;
        for (std::size_t j = 1; j < M; ++j) c = c * static_cast<double>(h + j) / static_cast<double>(j);
        return c;
    };
    std::uint64_t h = 1;
    while (count(h) < static_cast<double>(n)) ++h;
    for (const auto& f : sample) {
        Point<M> d{};
        double sum = 0;
        for (std::size_t m = 0; m < M; ++m) sum += d[m] = f[m] / static_cast<double>(2 * (m + 1));
        for (double& v : d) v /= sum;
        // WFG2 may have refined its lattice: the H that fits every coordinate.
        bool fits = false;
        for (std::uint64_t trial = h; trial < h + 8 && !fits; ++trial) {
            bool inner_zero = false;
            for (std::size_t m = 1; m + 1 < M; ++m) inner_zero = inner_zero || std::round(d[m] * trial) == 0;
            const double tolerance = inner_zero ? 0.3 : 1e-9;
            fits = true;
            for (double v : d) {
                const double c = v * static_cast<double>(trial);
                // The point stays on the lattice point's face of the simplex in any case.
                fits = fits && std::fabs(c - std::round(c)) < (std::round(c) == 0 ? 1e-9 : tolerance);
            }
        }
        EXPECT_TRUE(fits);
    }
}

template <std::size_t M>
void expect_on_sphere(int member, std::uint64_t n) {
    const auto sample = front<M>(member, n).value();
    for (const auto& f : sample) {
        double s = 0;
        for (std::size_t m = 0; m < M; ++m) {
            const double v = f[m] / static_cast<double>(2 * (m + 1));
            s += v * v;
        }
        EXPECT_NEAR(s, 1.0, 1e-12) << member << " " << M;
    }
}

TEST(WfgFront, PointsMeetTheirFrontsIdentities) {
    for (std::uint64_t n : {1u, 7u, 30u}) {
        for (int member : {1, 2}) {
            expect_lattice_directions<3>(member, n);
            expect_lattice_directions<4>(member, n);
            expect_lattice_directions<5>(member, n);
            expect_lattice_directions<6>(member, n);
        }
        for (int member = 4; member <= 9; ++member) {
            expect_on_sphere<2>(member, n);
            expect_on_sphere<3>(member, n);
            expect_on_sphere<6>(member, n);
        }
    }
    for (std::uint64_t n : {1u, 2u, 5u, 50u, 101u}) {
        for (int member : {1, 2, 3, 4, 7}) {
            const auto sample = front<2>(member, n).value();
            EXPECT_EQ(sample.size(), n) << member;
            EXPECT_TRUE(mutually_nondominated(sample)) << member << " " << n;
            for (std::size_t i = 1; i < sample.size(); ++i) EXPECT_NE(sample[i], sample[i - 1]);
        }
    }
}

TEST(WfgFront, PositionSolvers) {
    // The direction (1, 1, 1) in shape space: h_1 = h_2 = h_3 at the solution.
    const auto t1 = wfg1_front_position<3>({1, 1, 1});
    const auto f1 = wfg1_shape<3>(t1, false);
    EXPECT_NEAR(f1[0] / 2, f1[1] / 4, 1e-12);
    EXPECT_NEAR(f1[1] / 4, f1[2] / 6, 1e-12);
    EXPECT_EQ(t1[2], 0.0);
    const auto pieces = disc_pieces();
    // (0, 1/3, 2/3) points into a gap of WFG2's front.
    EXPECT_FALSE(wfg2_front_position<3>({1e-30, 1.0 / 3 + 1e-30, 2.0 / 3 + 1e-30}, pieces).has_value());
    EXPECT_TRUE(wfg2_front_position<3>({1.0 / 3 + 1e-30, 1.0 / 3 + 1e-30, 1.0 / 3 + 1e-30}, pieces).has_value());
}

TEST(WfgFront, SmallSamplesOfTheCurveAndLineSamplers) {
    EXPECT_TRUE(wfg1_front_2d(0).empty());
    EXPECT_EQ(wfg1_front_2d(1), (std::vector<Point2>{{0, 4}}));
    EXPECT_EQ(wfg3_front(0).size(), 0u);
    EXPECT_EQ(wfg3_front(1), (std::vector<Point2>{{0, 4}}));
}

}  // namespace
}  // namespace quorlane::multi::problems::wfg
