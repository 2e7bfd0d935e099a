#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "algorithm/pso_lanes.hpp"
#include "math/fma_paths.hpp"

namespace quorlane::algorithm::pso::pso_lanes_test {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// One gene as the update is defined: velocity from inertia and the two pulls (a NaN
// velocity is 0), held within [-limit, limit] keeping NaN; a position that would leave
// [low, high] stops on the bound crossed with velocity 0.
void one_gene(double& x, double& v, double pb, double nb, double u1, double u2, double low, double high, double limit,
              const MoveCoefficients& k) {
    double t = (v * k.inertia + (pb - x) * (u1 * k.c1)) + (nb - x) * (u2 * k.c2);
    if (std::isnan(t)) t = 0;
    const double velocity = t < -limit ? -limit : t > limit ? limit : t;
    const double p = x + velocity;
    if (p < low) {
        x = low;
        v = 0;
    } else if (p > high) {
        x = high;
        v = 0;
    } else {
        x = p;
        v = velocity;
    }
}

struct Gene {
    double x, v, pb, nb, u1, u2, low, high, limit;
    const char* why;
};

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// The four-lane update gives every gene the bits of the one-gene rule, on the special
// values (NaN and infinite pulls and velocities, signed zeros, both bounds crossed) and
// on random genes, four lanes in any mix.
TEST(PsoLanes, FourLanesGiveTheOneGeneBits) {
    if (!(math::cpu_features() & math::feature_avx2)) GTEST_SKIP() << "no AVX2 here";
    std::vector<Gene> genes = {
        {0.5, 0.1, 0.7, 0.2, 0.3, 0.9, -1, 1, 2, "inside the range"},
        {0.9, 0.5, 2.0, 2.0, 0.9, 0.9, -1, 1, 2, "crosses the upper bound"},
        {-0.9, -0.5, -2.0, -2.0, 0.9, 0.9, -1, 1, 2, "crosses the lower bound"},
        {0.0, 5.0, 0.0, 0.0, 0.5, 0.5, -10, 10, 1, "velocity held at the limit"},
        {0.0, -5.0, 0.0, 0.0, 0.5, 0.5, -10, 10, 1, "velocity held at minus the limit"},
        {0.0, nan, 0.0, 0.0, 0.5, 0.5, -1, 1, 2, "NaN velocity becomes 0"},
        {0.0, 0.0, inf, -inf, 0.5, 0.5, -1, 1, 2, "opposite infinite pulls: NaN, then 0"},
        {0.0, 0.0, inf, 0.0, 0.5, 0.5, -1, 1, inf, "infinite pull, no limit: stops on the bound"},
        {-0.0, -0.0, -0.0, -0.0, 0.0, 0.0, -1, 1, 2, "signed zeros kept"},
        {nan, 0.1, 0.0, 0.0, 0.5, 0.5, -1, 1, 2, "NaN position stays NaN"},
        {1.0, 0.0, 1.0, 1.0, 0.5, 0.5, 1, 1, 0, "a fixed gene"},
        {1e308, 1e308, -1e308, 1e308, 0.99, 0.99, -1e308, 1e308, 1.7e308, "overflowing sums"},
    };
    std::mt19937_64 engine(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0), wide(-3.0, 3.0);
    for (int i = 0; i < 4000; ++i) {
        const double low = wide(engine), high = low + 2 * unit(engine);
        genes.push_back({wide(engine), wide(engine), wide(engine), wide(engine), unit(engine), unit(engine), low, high,
                         (high - low) * unit(engine), "random"});
    }
    while (genes.size() % 4 != 0) genes.push_back(genes.front());
    const std::size_t n = genes.size();
    std::vector<double> x(n), v(n), pb(n), nb(n), draws(2 * n), low(n), high(n), limit(n);
    for (std::size_t j = 0; j < n; ++j) {
        const Gene& g = genes[j];
        x[j] = g.x, v[j] = g.v, pb[j] = g.pb, nb[j] = g.nb, low[j] = g.low, high[j] = g.high, limit[j] = g.limit;
        draws[2 * j] = g.u1, draws[2 * j + 1] = g.u2;
    }
    const MoveCoefficients k{0.7298, 1.49618, 1.2};
    const MoveRows rows{x.data(), v.data(), pb.data(), nb.data(), draws.data(), low.data(), high.data(), limit.data()};
    ASSERT_EQ(move_genes_avx2(rows, n, k), n);
    for (std::size_t j = 0; j < n; ++j) {
        Gene g = genes[j];
        one_gene(g.x, g.v, g.pb, g.nb, g.u1, g.u2, g.low, g.high, g.limit, k);
        EXPECT_EQ(bits(x[j]), bits(g.x)) << "position, gene " << j << ": " << g.why;
        EXPECT_EQ(bits(v[j]), bits(g.v)) << "velocity, gene " << j << ": " << g.why;
    }
}

}  // namespace
}  // namespace quorlane::algorithm::pso::pso_lanes_test
