// Every analytic gradient of the classic functions against central finite differences
// at random points within the bounds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "problems/classic.hpp"
#include "problems/problem_test_support.hpp"

namespace quorlane::problems::classic_gradients_test {
namespace {

using test_support::gradient_at;
using test_support::TestRandom;
using test_support::value_at;

struct Difference {
    double step;       // relative to max(1, |x_i|)
    double tolerance;  // relative to max(1, the largest partial derivative)
};

// Most functions are smooth at the scale of 1e-6. Weierstrass oscillates with
// frequencies up to 3^20 2 pi, so its differences need a far smaller step.
Difference difference_for(std::string_view name) {
    if (name == "Weierstrass") return {1e-13, 1e-3};
    return {1e-6, 1e-6};
}

TEST(ClassicGradients, AgreeWithCentralDifferences) {
    TestRandom random(20240611);
    int checked = 0;
    for (const ClassicFunction& f : classic_functions()) {
        std::uint64_t n = f.default_dimensions;
        if (f.scalable) n = f.dimension_multiple == 4 ? 8 : std::max<std::uint64_t>(f.min_dimensions, 5);
        const BoxedProblem problem = f.make(n);
        if (!problem->provides().gradient) continue;
        ++checked;
        const Difference d = difference_for(f.name);
        const Real real = problem->bounds();
        for (int trial = 0; trial < 4; ++trial) {
            std::vector<double> x(n);
            for (std::size_t i = 0; i < n; ++i) {
                const Bound b = real.bounds()[i];
                x[i] = random.uniform(b.low, b.high);
            }
            const std::vector<double> g = gradient_at(*problem, x);
            double scale = 1.0;
            for (double v : g) scale = std::max(scale, std::fabs(v));
            for (std::size_t i = 0; i < n; ++i) {
                const double h = d.step * std::max(1.0, std::fabs(x[i]));
                std::vector<double> up = x, down = x;
                up[i] += h;
                down[i] -= h;
                const double central = (value_at(*problem, up) - value_at(*problem, down)) / (up[i] - down[i]);
                EXPECT_NEAR(g[i], central, d.tolerance * scale)
                    << f.name << " gene " << i << " of " << n << " at trial " << trial;
            }
        }
    }
    EXPECT_EQ(checked, 50);
}

}  // namespace
}  // namespace quorlane::problems
