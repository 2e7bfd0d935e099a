// A batch of points evaluated at once (in vector lanes across the points where the
// formula allows) gives every point the bits of its own evaluation, for every built-in
// single-objective problem, batches across the lane widths and the 64-point blocks, and
// points on the bounds, at zero and at special values.

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "fitness.hpp"
#include "problems/benchmark_suite.hpp"
#include "problems/classic.hpp"
#include "problems/problem_test_support.hpp"
#include "problems/registry.hpp"

namespace quorlane::problems::batch_values_test {
namespace {

using test_support::same_bits;
using test_support::TestRandom;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// count points of the problem's size: random inside the bounds, with the first ones
// at the low bounds, the high bounds, zero, and genes drawn from special values.
std::vector<std::vector<double>> population(const Problem& problem, std::size_t count, TestRandom& random) {
    const Real real = problem.bounds();
    const std::size_t n = real.len();
    const double special[] = {0.0, -0.0, 1.0, -1.0, 1e-310, -4.9e-324, 1e22, -1e300, inf, -inf, nan, 0.5};
    std::vector<std::vector<double>> points(count, std::vector<double>(n));
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            const Bound b = real.bounds()[j];
            double& v = points[i][j];
            switch (i % 9) {
            case 0: v = b.low; break;
            case 1: v = b.high; break;
            case 2: v = 0.0; break;
            case 3: v = special[(i / 9 + j) % std::size(special)]; break;
            case 4: v = random.uniform() < 0.5 ? b.low : b.high; break;
            default: v = random.uniform(b.low, b.high);
            }
        }
    }
    return points;
}

// Every point's batch fitness against its own evaluation; the failure names the first
// point that differs.
void expect_batch_equals_points(const Problem& problem, std::size_t count, TestRandom& random,
                                const std::string& label) {
    const std::vector<std::vector<double>> points = population(problem, count, random);
    const std::size_t n = problem.bounds().len();
    std::vector<double> genes(n * count);
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t j = 0; j < n; ++j) genes[j * count + i] = points[i][j];
    std::vector<Fitness> batch(count, Fitness{12345.0, 6789.0});
    problem.evaluate_batch(genes, batch);
    for (std::size_t i = 0; i < count; ++i) {
        const Fitness point = problem.evaluate(points[i]);
        ASSERT_TRUE(same_bits(batch[i].value, point.value) && same_bits(batch[i].violation, point.violation))
            << label << ", " << count << " points, point " << i << ": batch " << batch[i].value << "/"
            << batch[i].violation << ", alone " << point.value << "/" << point.violation;
    }
}

TEST(ProblemBatch, EveryRegisteredProblemGivesEachPointItsOwnBits) {
    TestRandom random(5401);
    const std::vector<BoxedProblem> problems = all();
    ASSERT_EQ(problems.size(), registry_size);
    for (const BoxedProblem& problem : problems)
        for (std::size_t count : {1, 5, 66}) expect_batch_equals_points(*problem, count, random, std::string(problem->name()));
    expect_batch_equals_points(Quartic(7, true), 20, random, "noisy Quartic");
}

// The scalable functions at sizes and batch lengths around the two- and four-lane
// widths and the 64-point block.
TEST(ProblemBatch, ScalableFunctionsAcrossSizesAndBatchLengths) {
    TestRandom random(5402);
    for (const ClassicFunction& f : classic_functions()) {
        if (!f.scalable) continue;
        for (std::uint64_t n : {1, 2, 3, 4, 5, 8, 30}) {
            const std::uint64_t size = f.dimension_multiple * ((n + f.dimension_multiple - 1) / f.dimension_multiple);
            if (size < f.min_dimensions) continue;
            const BoxedProblem problem = f.make(size);
            for (std::size_t count : {2, 3, 4, 7, 9, 63, 64, 65, 130})
                expect_batch_equals_points(*problem, count, random, std::string(f.name) + " " + std::to_string(size));
        }
    }
}

TEST(ProblemBatch, EmptyBatchWritesNothing) {
    const BoxedProblem problem = find_classic_function("rastrigin")->make(3);
    std::vector<double> genes;
    std::vector<Fitness> out;
    problem->evaluate_batch(genes, out);
    EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace quorlane::problems::batch_values_test
