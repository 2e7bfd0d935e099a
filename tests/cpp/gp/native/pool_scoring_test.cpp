// Scoring trees on the worker pool, also from inside an outer pool loop, gives the serial
// scores bit for bit: each thread evaluates on its own scratch.

#include <gtest/gtest.h>

#include <bit>
#include <optional>
#include <vector>

#include "gp/regression_problems.hpp"
#include "pool.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::gp::pool_scoring_test {
namespace {

std::uint64_t bits(std::optional<double> e) { return e ? std::bit_cast<std::uint64_t>(*e) : 1; }

TEST(RegressionOnPool, ParallelAndNestedScoringEqualSerial) {
    const auto problem = *RegressionProblem::create("Nguyen-10");
    const auto& set = *problem.primitives;
    auto rng = StreamRng::seed_from_u64(3);
    std::vector<Tree> trees(300);
    for (auto& t : trees) set.random_tree(Type{0}, 2 + rng.below(5), 500, rng.below(2) == 0, false, rng, t.nodes);
    std::vector<std::uint64_t> serial;
    for (const auto& t : trees) serial.push_back(bits(problem.regression.error_of(t)));

    std::vector<std::uint64_t> parallel(trees.size());
    pool::parallel_for(trees.size(), [&](std::size_t i) { parallel[i] = bits(problem.regression.error_of(trees[i])); });
    EXPECT_EQ(parallel, serial);

    // Outer loop over four copies, each scoring the population with an inner pool loop,
    // with a test-sample evaluation (another point count) in between.
    std::vector<std::vector<std::uint64_t>> nested(4, std::vector<std::uint64_t>(trees.size()));
    pool::parallel_for(nested.size(), [&](std::size_t k) {
        problem.regression.values_of(trees[k], *problem.regression.dataset().test());
        pool::parallel_for(trees.size(),
                           [&](std::size_t i) { nested[k][i] = bits(problem.regression.error_of(trees[i])); });
    });
    for (const auto& n : nested) EXPECT_EQ(n, serial);
}

}  // namespace
}  // namespace quorlane::gp
