// The classic functions that take their cosines and sines in vector lanes give the bits
// of the one-gene-at-a-time formulas with the scalar routines, for every number of genes
// across the lane widths and the chunk of 64 genes.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "math/portable.hpp"
#include "problems/classic.hpp"
#include "problems/problem_test_support.hpp"

namespace quorlane::problems {
namespace {

using test_support::TestRandom;

// Compares four catalogue functions bit for bit with plain scalar formulas at random points. Each
// formula handles one gene after another with the math:: routines, and the test calls it through a
// function pointer in its table. As equality is exact, the order of operations in the formulas is
// part of the check, and an algebraically equal rewrite can fail.
constexpr double two_pi = 6.283185307179586;

// The sum starts at -0.0, which leaves any first term unchanged, even -0.0. With all genes at zero
// each term is -10, so n * 10 + s gives 0.
double rastrigin(const std::vector<double>& x) {
    double s = -0.0;
    for (double v : x) s = s + (math::cos(v * two_pi) * (-10.0) + v * v);
    return static_cast<double>(x.size()) * 10.0 + s;
}

double ackley(const std::vector<double>& x) {
    double s = -0.0, c = -0.0;
    for (double v : x) {
        s = s + v * v;
        c = c + math::cos(v * two_pi);
    }
    const double n = static_cast<double>(x.size());
    return ((20.0 - math::exp(std::sqrt(s / n) * (-0.2)) * 20.0) + 2.718281828459045) - math::exp(c / n);
}

double griewank(const std::vector<double>& x) {
    double s = -0.0, p = 1.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        s = s + x[i] * x[i];
        p = p * math::cos(x[i] / std::sqrt(static_cast<double>(i + 1)));
    }
    return (s / 4000.0 + 1.0) - p;
}

double schwefel(const std::vector<double>& x) {
    double t = -0.0;
    for (double v : x) t = t + math::sin(std::sqrt(std::fabs(v))) * v;
    // Subtracting from 0.0 gives +0.0 when t is zero, where a plain negation would give -0.0 and
    // different bits.
    return 0.0 - t;
}

TEST(ClassicLanes, ValuesEqualTheScalarFormulas) {
    struct Case {
        const char* name;
        double (*formula)(const std::vector<double>&);
        double low, high;
    };
    const Case cases[] = {
        {"rastrigin", rastrigin, -5.12, 5.12},
        {"ackley", ackley, -32.0, 32.0},
        {"griewank", griewank, -600.0, 600.0},
        {"schwefel_2_26", schwefel, -500.0, 500.0},
    };
    TestRandom random(54);
    for (const Case& c : cases) {
        const ClassicFunction* f = find_classic_function(c.name);
        ASSERT_NE(f, nullptr) << c.name;
        // 63, 64 and 65 straddle the chunk, and 129 is two full chunks and one gene.
        for (std::size_t n : {1, 2, 3, 4, 5, 7, 8, 30, 63, 64, 65, 129}) {
            const BoxedProblem problem = f->make(n);
            for (int point = 0; point < 20; ++point) {
                std::vector<double> x(n);
                for (double& v : x) v = random.uniform(c.low, c.high);
                if (point == 0) std::fill(x.begin(), x.end(), 0.0);  // the optimum of three of them
                const double got = problem->evaluate(x).value;
                // Comparing bits also tells 0.0 from -0.0, which == does not.
                ASSERT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(c.formula(x)))
                    << c.name << " with " << n << " genes, point " << point;
            }
        }
    }
}

}  // namespace
}  // namespace quorlane::problems
