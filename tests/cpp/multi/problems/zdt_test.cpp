// The ZDT problems: values on and off the front, the invalid-evaluation rule, ZDT5's
// bit counting and size limits, front samples checked by their defining curves, and
// the ideal and nadir points.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "internal_failure.hpp"
#include "multi/problems/mo_problem_test_support.hpp"
#include "multi/problems/zdt.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::multi::problems::zdt_test {
namespace {

using test_support::eval;
using test_support::front_of;
using test_support::expect_bits;
using test_support::expect_invalid;
using test_support::mutually_nondominated;

constexpr double pi = 3.141592653589793;

// Takes a plain function pointer, so the lambdas passed in cannot capture anything. Only
// InternalFailure is caught; another exception type would end the test. The fallback text is not
// empty, so a construction that wrongly succeeds shows up clearly in a message comparison.
std::string failure_of(void (*make)()) {
    try {
        make();
    } catch (const InternalFailure& e) {
        return e.what();
    }
    return "no failure";
}

TEST(Zdt, GenomesOnTheFrontAndEdgeValues) {
    // The fixed seed makes every run test the same 50 first genes.
    StreamRng rng = StreamRng::seed_from_u64(5);
    for (int i = 0; i < 50; ++i) {
        // g = 1 when genes 2 .. m are 0 (ZDT4: each term x^2 - 10 cos(4 pi x) is -10).
        std::vector<double> x(10, 0.0);
        x[0] = rng.next_f64();
        const double t = x[0];
        // With g = 1 the second objective is the front curve itself, so each problem can be
        // checked against its closed formula in t.
        EXPECT_NEAR(eval(Zdt1::create(10), x).values[1], 1 - std::sqrt(t), 1e-15);
        EXPECT_NEAR(eval(Zdt2::create(10), x).values[1], 1 - t * t, 1e-15);
        EXPECT_NEAR(eval(Zdt3::create(10), x).values[1], 1 - std::sqrt(t) - t * std::sin(10 * pi * t), 1e-14);
        EXPECT_NEAR(eval(Zdt4::create(10), x).values[1], 1 - std::sqrt(t), 1e-14);
        const auto z6 = eval(Zdt6::create(10), x).values;
        // ZDT6's f1 is not the gene itself, so the front relation below has to be checked in f1
        // and not in t.
        const double f1 = 1 - std::exp(-4 * t) * std::pow(std::sin(6 * pi * t), 6);
        EXPECT_NEAR(z6[0], f1, 1e-14);
        EXPECT_NEAR(z6[1], 1 - f1 * f1, 1e-14);
    }
    // Two genes: g = 9 x2 + 1.
    expect_bits(eval(Zdt1::create(2), {0.25, 1.0 / 3.0}).values, {0.25, (1 - std::sqrt(0.25 / 4.0)) * 4.0});
    // At x1 = 0 the sine is 0, so f1 = 1 - 1 * 0 = 1, and with g = 1 f2 = 1 - 1 = 0.
    expect_bits(eval(Zdt6::create(10), std::vector<double>(10, 0.0)).values, {1.0, 0.0});
    // the root of a negative number
    expect_invalid(eval(Zdt1::create(2), {-0.5, 0.0}));
    // The NaN sits in a distance gene and reaches only g and f2. f1 is still 0.5, so one bad
    // objective is enough to make the whole evaluation invalid.
    expect_invalid(eval(Zdt3::create(2), {0.5, std::numeric_limits<double>::quiet_NaN()}));
    expect_invalid(eval(Zdt6::create(3), {std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0}));
    // -0 is reported as +0
    expect_bits(eval(Zdt2::create(2), {-0.0, 0.0}).values, {0.0, 1.0});
    EXPECT_THROW((void)eval(Zdt4::create(10), {}), InternalFailure) << "an empty genome is never read";
}

TEST(Zdt, ConstructionAndBounds) {
    EXPECT_EQ(failure_of([] { (void)Zdt1::create(1); }), "ZDT1 needs at least 2 variables");
    EXPECT_EQ(failure_of([] { (void)Zdt6::create(0); }), "ZDT6 needs at least 2 variables");
    const auto z4 = Zdt4::create(10).bounds().bounds();
    ASSERT_EQ(z4.size(), 10u);
    EXPECT_EQ(z4[0], (Bound{0, 1}));
    // Only the first gene of ZDT4 lies in [0, 1]; the last one stands for the wider range of the
    // distance genes.
    EXPECT_EQ(z4[9], (Bound{-5, 5}));
    EXPECT_EQ(Zdt3::create(30).bounds().len(), 30u);
    EXPECT_EQ(Zdt1::create(30).name(), "ZDT1");
    EXPECT_EQ(Zdt1::create(30).reference(), Zdt5::create(30, 10).reference());
    EXPECT_EQ(Zdt1::create(30).constraint_count(), 0u);
}

TEST(Zdt, FrontSamplesAndPoints) {
    // The counts include 0 and, for ZDT5, 100, which is more than the 31 points its front has; the
    // sample must still have exactly k entries.
    for (std::uint64_t k : {0u, 1u, 2u, 7u, 100u}) {
        EXPECT_EQ(Zdt1::create(30).optimal_front(k)->size(), k);
        EXPECT_EQ(Zdt3::create(30).optimal_front(k)->size(), k);
        EXPECT_EQ(Zdt5::create(30, 10).optimal_front(k)->size(), k);
    }
    for (const auto* name : {"ZDT1", "ZDT2", "ZDT3", "ZDT4"}) {
        SCOPED_TRACE(name);
        const std::string n = name;
        // The problems are different types, but their samples share one type, which lets a single
        // conditional expression choose between them.
        const auto one = n == "ZDT1" ? Zdt1::create(30).optimal_front(1)
                         : n == "ZDT2" ? Zdt2::create(30).optimal_front(1)
                         : n == "ZDT3" ? Zdt3::create(30).optimal_front(1)
                                       : Zdt4::create(10).optimal_front(1);
        EXPECT_EQ(one, (std::vector<Point2>{{0, 1}}));
    }
    // ZDT6's front does not begin at f1 = 0. Its first point is the smallest reachable f1, with f2
    // = 1 - f1^2.
    EXPECT_EQ(Zdt6::create(10).optimal_front(1), (std::vector<Point2>{{0.2807753188153697, 0.9211652203441275}}));
    const auto zdt3_two = Zdt3::create(30).optimal_front(2).value();
    EXPECT_EQ(zdt3_two[0], (Point2{0, 1}));
    EXPECT_EQ(zdt3_two[1][0], 0.8518328654);
    EXPECT_NEAR(zdt3_two[1][1], -0.7733690123266405, 1e-15);
    // The samples are spaced by f1 width with the gaps left out. The five widths add up to
    // 0.2657195761, and half of that is 0.0498582532 more than the first piece's 0.0830015349.
    // Added to the second piece's start, 0.182228728, this gives 0.2320869812.
    EXPECT_EQ(Zdt3::create(30).optimal_front(3)->at(1)[0], 0.23208698115000004) << "inside the second piece";
    const auto z3_ideal = Zdt3::create(30).ideal_point().value();
    EXPECT_EQ(z3_ideal[0], 0.0);
    EXPECT_NEAR(z3_ideal[1], -0.7733690123266405, 1e-15);
    // Compared exactly, so the ideal point and the sampler must arrive at the same double for the
    // last piece's end.
    EXPECT_EQ(z3_ideal[1], zdt3_two[1][1]) << "the ideal f2 is the last piece's end";
    EXPECT_EQ(Zdt3::create(30).nadir_point(), (Point2{0.8518328654, 1}));
    EXPECT_EQ(Zdt6::create(10).ideal_point(), (Point2{0.2807753188153697, 0}));
    // The nadir pairs the largest f1, which is 1, with f2 at the smallest f1. These come from
    // opposite ends of the front.
    EXPECT_EQ(Zdt6::create(10).nadir_point(), (Point2{1, 0.9211652203441275}));
    EXPECT_EQ(Zdt1::create(30).ideal_point(), (Point2{0, 0}));
    EXPECT_EQ(Zdt4::create(10).nadir_point(), (Point2{1, 1}));

    // The samples lie on their curves and are mutually non-dominated.
    for (const auto& p : front_of(Zdt1::create(30), 200)) EXPECT_NEAR(p[1], 1 - std::sqrt(p[0]), 1e-12);
    for (const auto& p : front_of(Zdt2::create(30), 200)) EXPECT_NEAR(p[1], 1 - p[0] * p[0], 1e-12);
    for (const auto& p : front_of(Zdt6::create(10), 200)) {
        EXPECT_GE(p[0], 0.2807753188153697);
        EXPECT_NEAR(p[1], 1 - p[0] * p[0], 1e-12);
    }
    // The f1 intervals that make up ZDT3's front. Between them the curve continues, but its points
    // there are dominated, so the curve check alone would not notice a sample in a gap.
    const double pieces[][2] = {{0, 0.0830015349},
                                {0.182228728, 0.2577623634},
                                {0.4093136748, 0.4538821041},
                                {0.6183967944, 0.6525117038},
                                {0.8233317983, 0.8518328654}};
    for (const auto& p : front_of(Zdt3::create(30), 500)) {
        EXPECT_NEAR(p[1], 1 - std::sqrt(p[0]) - p[0] * std::sin(10 * pi * p[0]), 1e-12);
        bool inside = false;
        // The slack of 1e-15 allows for rounding at the ends of a piece.
        for (const auto& piece : pieces) inside = inside || (p[0] >= piece[0] - 1e-15 && p[0] <= piece[1] + 1e-15);
        EXPECT_TRUE(inside) << p[0] << " falls in a gap";
    }
    EXPECT_TRUE(mutually_nondominated(Zdt1::create(30).optimal_front(300).value()));
    EXPECT_TRUE(mutually_nondominated(Zdt2::create(30).optimal_front(300).value()));
    EXPECT_TRUE(mutually_nondominated(Zdt3::create(30).optimal_front(300).value()));
    EXPECT_TRUE(mutually_nondominated(Zdt6::create(10).optimal_front(300).value()));
    // 61 picks from 31 points contain repeats, so equal points must not count as dominating each
    // other.
    EXPECT_TRUE(mutually_nondominated(Zdt5::create(30, 10).optimal_front(61).value()));
}

// Positions count from 0 over the whole genome: first the bits of x1, then the substrings of five.
BinaryGenome bits(std::uint64_t len, const std::vector<std::uint64_t>& ones) {
    BinaryGenome g = Binary::zeros(len);
    for (std::uint64_t i : ones) g.set(i, true);
    return g;
}

TEST(Zdt5, CountsOnesAndScoresSubstrings) {
    const Zdt5 z = Zdt5::create(30, 10);
    // 30 bits for x1 and 10 substrings of 5 make 80.
    EXPECT_EQ(z.bounds().len(), 80u);
    BinaryGenome all = Binary::zeros(80);
    for (std::uint64_t i = 0; i < 80; ++i) all.set(i, true);
    // f1 is 1 plus the ones in x1, here 31. A full substring scores 1, so g = 10 and f2 = g / f1 =
    // 10 / 31.
    expect_bits(z.evaluate(all).values, {31.0, 10.0 / 31.0});
    // An empty substring scores 2, so g = 20 while f1 = 1.
    expect_bits(z.evaluate(Binary::zeros(80)).values, {1.0, 20.0});
    // Substring 0 (bits 30 .. 34) with 4 ones scores 6, with 5 ones 1; the rest score 2.
    expect_bits(z.evaluate(bits(80, {30, 31, 32, 33})).values, {1.0, 6.0 + 18.0});
    expect_bits(z.evaluate(bits(80, {30, 31, 32, 33, 34})).values, {1.0, 1.0 + 18.0});
    // bit 79 ends the last substring
    expect_bits(z.evaluate(bits(80, {0, 29, 79})).values, {3.0, (3.0 + 18.0) / 3.0});
    // Entry 0 counts the ones of x1 and entries 1 to 10 those of the substrings, so substring j is
    // found at entry j + 1.
    EXPECT_EQ(z.substring_ones(bits(80, {1, 2, 64, 65})).size(), 11u);
    EXPECT_EQ(z.substring_ones(bits(80, {1, 2, 64, 65}))[0], 2u);
    // Bit 64, the first of the second word, ends substring 6 (bits 60 .. 64); bit 65 opens 7.
    EXPECT_EQ(z.substring_ones(bits(80, {1, 2, 64, 65}))[7], 1u);
    EXPECT_EQ(z.substring_ones(bits(80, {1, 2, 64, 65}))[8], 1u);

    const std::string wrong = failure_of([] { (void)Zdt5::create(30, 10).evaluate(Binary::zeros(79)); });
    EXPECT_NE(wrong.find("ZDT5 takes genomes of 80 bits"), std::string::npos) << wrong;
    BinaryGenome torn = Binary::zeros(80);
    // Removing a word leaves the stored length at 80, so checking the length alone would accept
    // this genome.
    torn.words.pop_back();
    EXPECT_THROW((void)z.evaluate(torn), InternalFailure) << "a genome whose words end early is never read";
}

TEST(Zdt5, FrontLimitsAndPoints) {
    const Zdt5 z = Zdt5::create(30, 10);
    const auto points = z.front_points();
    // The front has one point for each possible number of ones in x1, 0 to 30, with every
    // substring full: f1 = 1 + ones and f2 = 10 / f1.
    ASSERT_EQ(points.size(), 31u);
    EXPECT_EQ(points[0], (Point2{1, 10}));
    EXPECT_EQ(points[30], (Point2{31, 10.0 / 31.0}));
    EXPECT_EQ(z.ideal_point(), (Point2{1, 10.0 / 31.0}));
    EXPECT_EQ(z.nadir_point(), (Point2{31, 10}));
    EXPECT_EQ(z.optimal_front(1), (std::vector<Point2>{{1, 10}}));
    // Pick i falls on index i * 30 / 60 = i / 2, rounded. Entries 1 and 2 are both index 1 (0.5
    // rounds up), and entry 60 is index 30, the last point.
    const auto many = z.optimal_front(61).value();
    EXPECT_EQ(many.front(), points.front());
    EXPECT_EQ(many.back(), points.back());
    EXPECT_EQ(many[2], many[1]) << "more points than the front has: entries repeat";

    // 1 + 5 * 3355443 = 16777216, so the limit itself is allowed; one more bit in x1 fails below.
    EXPECT_EQ(Zdt5::create(1, 3355443).bounds().len(), 16777216u) << "exactly 2^24 bits";
    EXPECT_EQ(failure_of([] { (void)Zdt5::create(2, 3355443); }), "ZDT5's genome has at most 2^24 bits");
    EXPECT_EQ(failure_of([] { (void)Zdt5::create(1, std::uint64_t{1} << 62); }), "ZDT5's genome has at most 2^24 bits")
        << "5 s overflows";
    // UINT64_MAX + 5 would wrap to 4 and pass a plain comparison with the limit, so the size check
    // has to hold for the sum as well.
    EXPECT_EQ(failure_of([] { (void)Zdt5::create(UINT64_MAX, 1); }), "ZDT5's genome has at most 2^24 bits");
    EXPECT_EQ(failure_of([] { (void)Zdt5::create(0, 10); }), "ZDT5 needs at least 1 bit in x₁ and 1 substring");
    EXPECT_EQ(failure_of([] { (void)Zdt5::create(30, 0); }), "ZDT5 needs at least 1 bit in x₁ and 1 substring");
}

}  // namespace
}  // namespace quorlane::multi::problems
