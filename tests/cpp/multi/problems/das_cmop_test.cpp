// DAS-CMOP1 to DAS-CMOP9: worked values of the members and of the constraint functions,
// the difficulty check, and the three-objective non-dominated filter against brute
// force.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "internal_failure.hpp"
#include "multi/problems/das_cmop.hpp"
#include "multi/problems/mo_problem_test_support.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::multi::problems {
namespace {

using das_cmop::Difficulty;
using namespace test_support;

constexpr Difficulty easy{0, 0, 0};

std::string failure_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const InternalFailure& e) {
        return e.what();
    }
    return "";
}

TEST(DasCmop, WorkedValues) {
    // DAS-CMOP1 at the origin with its default difficulty (0, 0.5, 0.5): g = 0 lies below
    // the band [0.5, 0.5 + ln 2], so only the band value is positive.
    const auto one = DasCmop1::create(2);
    const std::vector<double> origin = {0, 0};
    const auto c = one.constraints(origin).inequalities;
    ASSERT_EQ(c.size(), 11u);
    EXPECT_EQ(c[0], -1.0);
    EXPECT_NEAR(c[1], 0.5 * (0.5 + std::log(2.0)), 1e-15);
    EXPECT_NEAR(c[1], 0.5965735902799727, 1e-15);
    EXPECT_NEAR(c[2], -0.2708333, 1e-7);
    for (std::size_t k = 2; k < 11; ++k) EXPECT_LE(c[k], 0.0) << k;
    const MultiFitness f = eval(one, origin);
    expect_bits(f.values, {0.0, 1.0});
    EXPECT_EQ(f.violation, c[1]);

    // DAS-CMOP3 with (0, 1, 0) at (1, 1): g = 0, the band is 0.5 +- 0.0001, r = 0.
    const auto three = DasCmop3::create(2, Difficulty{0, 1, 0});
    const MultiFitness f3 = eval(three, {1, 1});
    EXPECT_NEAR(f3.values[0], 1.0, 0);
    EXPECT_NEAR(f3.values[1], 3.06e-16, 1e-17);
    EXPECT_NEAR(f3.violation, 0.4999, 1e-15);
    EXPECT_EQ(three.constraints(std::vector<double>{1, 1}).inequalities[1], std::abs(0.0 - 0.5) - 0.0001);

    // Difficulty (0, 0, 0) leaves everything feasible.
    const MultiFitness f2 = eval(DasCmop2::create(2, easy), {0.25, 0.5});
    expect_near(f2.values, {0.26376, 0.51376}, 1e-5);
    EXPECT_EQ(f2.violation, 0.0);
    EXPECT_FALSE(std::signbit(f2.violation));
    const auto nine = DasCmop9::create(4, easy);
    const MultiFitness f9 = eval(nine, {0.2, 0.4, 0.7, 0.1});
    expect_near(f9.values, {1.45185, 1.24144, 0.99144}, 1e-5);
    EXPECT_EQ(f9.violation, 0.0);
    EXPECT_EQ(nine.constraints(std::vector<double>{0.2, 0.4, 0.7, 0.1}).inequalities.size(), 7u);
    EXPECT_TRUE(nine.constraints(std::vector<double>{0.2, 0.4, 0.7, 0.1}).equalities.empty());
}

// The nine members at (0, 0, 0), values from the formulas worked by hand.
TEST(DasCmop, MembersAtTheirPoints) {
    const std::vector<double> a = {0.3, 0.7, 0.5}, b = {0.3, 0.6, 0.5, 0.9};
    struct Case {
        const char* label;
        std::vector<double> f;
        std::vector<double> got;
    } cases[] = {
        {"DAS-CMOP1", {0.3626375483, 0.9726375483}, {}},
        {"DAS-CMOP2", {0.3626375483, 0.5149149908}, {}},
        {"DAS-CMOP3", {0.3626375483, 1.014914991}, {}},
        {"DAS-CMOP4", {0.34, 0.95}, {}},
        {"DAS-CMOP5", {0.34, 0.4922774425}, {}},
        {"DAS-CMOP6", {0.34, 0.9922774425}, {}},
        {"DAS-CMOP7", {0.34, 0.58, 0.56}, {}},
        {"DAS-CMOP8", {0.6837204946, 0.8808394202, 0.6139904997}, {}},
        {"DAS-CMOP9", {0.6747832238, 0.8719021494, 0.605053229}, {}},
    };
    const auto two = [](const MultiFitness& f) { return std::vector<double>(f.values.begin(), f.values.end()); };
    const auto three = [](const MultiFitness& f) { return std::vector<double>(f.values.begin(), f.values.end()); };
    cases[0].got = two(eval(DasCmop1::create(3, easy), a));
    cases[1].got = two(eval(DasCmop2::create(3, easy), a));
    cases[2].got = two(eval(DasCmop3::create(3, easy), a));
    cases[3].got = two(eval(DasCmop4::create(3, easy), a));
    cases[4].got = two(eval(DasCmop5::create(3, easy), a));
    cases[5].got = two(eval(DasCmop6::create(3, easy), a));
    cases[6].got = three(eval(DasCmop7::create(4, easy), b));
    cases[7].got = three(eval(DasCmop8::create(4, easy), b));
    cases[8].got = three(eval(DasCmop9::create(4, easy), b));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(c.got.size(), c.f.size());
        for (std::size_t i = 0; i < c.f.size(); ++i) EXPECT_NEAR(c.got[i], c.f[i], 1e-9);
    }
    // One distance gene at its optimum: g = 0.
    expect_near(eval(DasCmop4::create(2, easy), {0.3, 0.5}).values, {0.3, 0.91}, 1e-15);
    // DAS-CMOP9's optimum depends on n through the cosine's argument.
    EXPECT_NE(eval(DasCmop9::create(4, easy), {0.2, 0.4, 0.7, 0.1}).values[0],
              eval(DasCmop9::create(5, easy), {0.2, 0.4, 0.7, 0.1, 0.5}).values[0] - 0.0);
}

TEST(DasCmop, NanAndChecks) {
    const auto one = DasCmop1::create(2);
    const std::vector<double> x = {std::nan(""), 0.5};
    expect_invalid(eval(one, x));
    EXPECT_TRUE(std::isnan(one.constraints(x).inequalities[0]));
    EXPECT_EQ(one.constraint_count(), 11u);
    EXPECT_EQ(DasCmop7::create(3).constraint_count(), 7u);
    EXPECT_EQ(one.name(), "DAS-CMOP1");
    EXPECT_EQ(one.reference_url(), "https://doi.org/10.1162/evco_a_00259");
    EXPECT_EQ(one.bounds().len(), 2u);

    // Defaults by member.
    EXPECT_EQ(DasCmop3::create(2).difficulty().diversity, 0.0);
    EXPECT_EQ(DasCmop4::create(2).difficulty().diversity, 0.5);

    const Difficulty ok = Difficulty::create(0, 1, 0.5);
    EXPECT_EQ(ok.feasibility, 1.0);
    EXPECT_EQ(failure_of([] { Difficulty::create(0.5, 1.0000001, 2); }),
              "a difficulty's feasibility is in [0, 1], not 1.0000001");
    EXPECT_EQ(failure_of([] { Difficulty::create(std::nan(""), 0, 0); }).rfind("a difficulty's diversity is in", 0),
              0u);
    EXPECT_EQ(failure_of([] { DasCmop6::create(1); }), "DAS-CMOP6 needs at least 2 variables");
    EXPECT_EQ(failure_of([] { DasCmop8::create(2); }), "DAS-CMOP8 needs at least 3 variables");
}

// The three-objective filter against the definition: a point stays when no earlier
// point in lexicographic order is no worse in all three objectives.
TEST(DasCmop, NondominatedThreeAgainstBruteForce) {
    StreamRng rng = StreamRng::seed_from_u64(7);
    for (int round = 0; round < 20; ++round) {
        std::vector<Point<3>> points(60);
        for (auto& p : points) {
            // A coarse grid, so that ties and repeats are common.
            for (double& v : p) v = static_cast<double>(rng.below(5)) * 0.25;
        }
        std::vector<Point<3>> sorted = points;
        std::sort(sorted.begin(), sorted.end());
        std::vector<Point<3>> expected;
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            bool dominated = false;
            for (std::size_t j = 0; j < i && !dominated; ++j) {
                dominated = sorted[j][0] <= sorted[i][0] && sorted[j][1] <= sorted[i][1] && sorted[j][2] <= sorted[i][2];
            }
            if (!dominated) expected.push_back(sorted[i]);
        }
        EXPECT_EQ(nondominated_3d(points), expected);
    }
    EXPECT_TRUE(nondominated_3d({}).empty());
}

TEST(DasCmop, LatticeFilter) {
    // Diversity 0 keeps every candidate of the plane; an empty list writes nothing.
    std::vector<Point<3>> candidates = {{1, 0, 0}, {0.5, 0.5, 0}, {0, 0, 1}};
    const std::vector<Point<3>> copy = candidates;
    ASSERT_EQ(das_cmop::keep_front_points(candidates, &das_cmop::inverse_linear, easy, &das_cmop::base_linear), 3u);
    for (std::size_t i = 0; i < 3; ++i) expect_near(candidates[i], copy[i], 1e-15);
    EXPECT_EQ(das_cmop::keep_front_points({}, &das_cmop::inverse_linear, easy, &das_cmop::base_linear), 0u);

    // Convergence 0 and feasibility 0: no obstacle, a feasible base needs no shift; with
    // feasibility 1 the search starts at 0.4999, which the band accepts.
    EXPECT_EQ(das_cmop::front_shift_3d(easy, {1, 0, 0}, 0.1, 0.1), 0.0);
    EXPECT_EQ(das_cmop::front_shift_3d({0, 1, 0}, {1, 0, 0}, 0.1, 0.1), 0.4999);
    // Radius 0.5 about (1, 0, 0): the start moves to sqrt(0.75) / 3.
    const auto s = das_cmop::front_shift_3d({0, 0, 1}, {1, 0, 0}, 0.1, 0.1);
    ASSERT_TRUE(s.has_value());
    EXPECT_NEAR(*s, std::sqrt(0.75) / 3, 1e-15);
    EXPECT_GE(*s, std::sqrt(0.75) / 3 - 1e-16);
}

}  // namespace
}  // namespace quorlane::multi::problems
