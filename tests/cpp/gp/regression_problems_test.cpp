// The named regression benchmarks: target values worked by hand, the shared Koza points and
// the grid, the sizes and ranges of every dataset, exact name matching, and a digest of
// every point and target that must come out the same on every platform.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "gp/regression_problems.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::gp::regression_problems_test {
namespace {

using regression::problems::benchmark;

// The order matters beyond this list: `expected` in the platform test holds one digest for each
// name at the same position.
const std::vector<std::string> names{"Koza-1",   "Koza-2",   "Koza-3",   "Nguyen-1",  "Nguyen-2",
                                     "Nguyen-3", "Nguyen-4", "Nguyen-5", "Nguyen-6",  "Nguyen-7",
                                     "Nguyen-8", "Nguyen-9", "Nguyen-10", "Nguyen-11", "Nguyen-12"};

// Both the lookup and the call go unchecked, so this is only for names that exist.
double target(const char* name, std::vector<double> point) { return benchmark(name)->target(point); }

TEST(RegressionProblems, TargetsAtHandWorkedPoints) {
    // By hand: 0.5^5 - 2 * 0.5^3 + 0.5 = 0.03125 - 0.25 + 0.5 = 0.28125. Each term is exact in
    // binary, so an exact comparison is possible.
    EXPECT_EQ(target("Koza-2", {0.5}), 0.28125);
    EXPECT_EQ(target("Koza-3", {1.0}), 0.0);
    EXPECT_EQ(target("Koza-1", {1.0}), 4.0);
    EXPECT_EQ(target("Nguyen-12", {1.0, 1.0}), -0.5);
    // The two points at x = 0 pin the edge of the power x^y: 0^0 counts as 1, while 0^0.5 is 0.
    EXPECT_EQ(target("Nguyen-11", {0.0, 0.0}), 1.0);
    EXPECT_EQ(target("Nguyen-11", {0.0, 0.5}), 0.0);
    EXPECT_EQ(target("Nguyen-5", {0.0}), -1.0);
    EXPECT_EQ(target("Nguyen-7", {0.0}), 0.0);
    EXPECT_EQ(target("Nguyen-8", {4.0}), 2.0);
    EXPECT_EQ(target("Nguyen-12", {1.0, 1.0, 99.0}), -0.5);  // further values are ignored
}

TEST(RegressionProblems, KozaPointsAreSharedAndTheGridIsExact) {
    const auto k1 = *benchmark("Koza-1");
    const auto k3 = *benchmark("Koza-3");
    EXPECT_EQ(k1.dataset().training().x(), k3.dataset().training().x());
    EXPECT_EQ(k1.dataset().test()->x(), k3.dataset().test()->x());
    // The training points: the top 52 bits of each draw of the seed-20 stream.
    auto rng = StreamRng::seed_from_u64(20);
    // Shifting right by 12 leaves 52 bits, and the factor 2^-52 brings them into [0, 1), which is
    // then stretched to [-1, 1). A shifted value of 2^51 gives 0.5 and so the point 0. Each point
    // takes one draw, in order.
    for (const double x : k1.dataset().training().x()[0])
        EXPECT_EQ(x, -1.0 + 2.0 * (static_cast<double>(rng.next_u64() >> 12) * 0x1p-52));
    // The 101 points are 0.02 apart, so index 25 is -1 + 25 * 0.02 = -0.5. The comparisons are
    // exact, so a grid built by adding up a rounded step could miss them.
    const auto& grid = k1.dataset().test()->x()[0];
    ASSERT_EQ(grid.size(), 101u);
    EXPECT_EQ(grid[0], -1.0);
    EXPECT_EQ(grid[50], 0.0);
    EXPECT_EQ(grid[100], 1.0);
    EXPECT_EQ(grid[25], -0.5);
    // One target function for Koza-1 and Nguyen-2, different points.
    const auto n2 = *benchmark("Nguyen-2");
    EXPECT_EQ(n2.target, k1.target);
    EXPECT_NE(benchmark("Nguyen-1")->dataset().training().x(), n2.dataset().training().x());
}

TEST(RegressionProblems, SizesRangesAndDescriptions) {
    for (const auto& name : names) {
        const auto b = benchmark(name);
        ASSERT_TRUE(b) << name;
        EXPECT_EQ(b->name, name);
        const bool two = b->dataset().training().variables() == 2;
        const bool nguyen = name.starts_with("Nguyen");
        EXPECT_EQ(b->reference_url.has_value(), nguyen);
        const std::size_t train = two ? 100 : 20;
        // Koza problems are tested on the grid of 101 points. Nguyen problems have 500 test points
        // with two variables and 100 with one.
        const std::size_t test = !nguyen ? 101 : two ? 500 : 100;
        EXPECT_EQ(b->dataset().training().points(), train) << name;
        EXPECT_EQ(b->dataset().test()->points(), test) << name;
        // The count includes the variables: eight functions plus one or two variables.
        EXPECT_EQ(b->primitives().primitive_count(), two ? 10u : 9u);
        EXPECT_EQ(b->primitives().tables().name(3), "pdiv");
        // These three problems draw from ranges that start at 0. The others start at -1, and only
        // Nguyen-7 and Nguyen-8 reach above 1.
        const double low = name == "Nguyen-7" || name == "Nguyen-8" || name == "Nguyen-11" ? 0.0 : -1.0;
        const double high = name == "Nguyen-7" ? 2.0 : name == "Nguyen-8" ? 4.0 : 1.0;
        // The test sample is optional, so it is dereferenced before its address is taken. The size
        // check above has already relied on it being there.
        for (const auto* s : {&b->dataset().training(), &*b->dataset().test()})
            for (const auto& column : s->x())
                for (const double v : column) {
                    EXPECT_GE(v, low) << name;
                    EXPECT_LE(v, high) << name;
                }
        EXPECT_TRUE(b->regression.linear_scaling());
        EXPECT_EQ(b->regression.metric(), Metric::Rmse);
    }
    const auto problem = RegressionProblem::create("Nguyen-9");
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->benchmark->formula, "sin(x) + sin(y^2)");
    // The problem holds the primitives next to its regression, and the two have to describe the
    // same set.
    EXPECT_EQ(*problem->primitives, problem->regression.primitives());
}

TEST(RegressionProblems, NamesMatchExactly) {
    // Near misses: wrong case, numbers just outside 1 to 12, a leading zero, a trailing space, the
    // empty name and a missing hyphen. None may be mended into a valid name.
    for (const char* name : {"koza-1", "Nguyen-0", "Nguyen-13", "Nguyen-01", "Koza-1 ", "", "Koza1"}) {
        EXPECT_FALSE(benchmark(name)) << name;
        EXPECT_FALSE(RegressionProblem::create(name)) << name;
    }
}

// FNV-1a over the bit patterns of every point and target, training then test. The values
// were taken on x86-64; the aarch64 build must give the same.
std::uint64_t digest(const Dataset& d) {
    std::uint64_t h = 0xcbf29ce484222325u;
    const auto mix = [&](double v) {
        // Working on the bits means that even a change in the last place, or in the sign of a
        // zero, changes the digest.
        std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
        // The bytes are taken from the low end by shifting, not read from memory, so the byte
        // order of the machine plays no part.
        for (int i = 0; i < 8; ++i, bits >>= 8) h = (h ^ (bits & 0xff)) * 0x100000001b3u;
    };
    // The order is part of the digest: training before test, and within a sample the columns
    // before the targets.
    for (const Sample* s : {&d.training(), &*d.test()}) {
        for (const auto& column : s->x())
            for (const double v : column) mix(v);
        for (const double v : s->y()) mix(v);
    }
    return h;
}

TEST(RegressionProblems, DataAreTheSameOnEveryPlatform) {
    // One digest for each entry of `names`, in that order. A change to a seed, a range, a size or
    // a target formula shows up here.
    const std::uint64_t expected[] = {
        0x638f705771130339, 0xa3e3ac0e206778b4, 0xc0810c3c44d0d882, 0xad4d163c7352114b,
        0x824bb351e64e0e73, 0x2d9f98d27720706b, 0x85293b0176c28ad3, 0xfd50a2b9f3e0b2e9,
        0x482777e488d81a05, 0xd388de80a0cdaf55, 0xc0ac3c63db1c598d, 0x7cc71c6cef10dcc9,
        0x94d265e5ebd2bf7b, 0x169be548475212f5, 0x9a8da5ad09f40305,
    };
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto a = *benchmark(names[i]);
        // The problem is built a second time, which catches data that depend on anything left over
        // from the first build.
        EXPECT_EQ(digest(a.dataset()), digest(benchmark(names[i])->dataset())) << names[i];
        // A failure prints the digest in hexadecimal, in the form used in the table.
        EXPECT_EQ(digest(a.dataset()), expected[i]) << names[i] << std::hex << " 0x" << digest(a.dataset());
    }
}

}  // namespace
}  // namespace quorlane::gp
