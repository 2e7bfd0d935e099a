/*
 * Fits Gaussian processes to small data sets and checks the results against each other and against
 * the limits of the settings. `data` builds a reproducible set from a seed, `fitted` passes it to
 * `fit`, and `same_model` compares two results bit for bit, so a difference in the last digit
 * counts as a failure. The later tests leave the generated data for hand-written cases: a cube in
 * which no gene varies, repeated points, and descriptions with several bad settings at once, whose
 * refusals must come in a fixed order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "algorithm/bo/gp_fit.hpp"
#include "pool.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::algorithm::bo::gp_fit_test {
namespace {

using model::GaussianProcess;
using model::Kernel;
using model::NoiseConfig;
using model::UnitCube;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Bits are compared rather than values: 0.0 and -0.0 differ here, while a NaN equals a NaN with
// the same bits. Sizes are checked first so that `memcmp` stays inside both buffers, and the empty
// case is split off because `data()` of an empty vector may be null.
bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

bool same_model(const GaussianProcess& a, const GaussianProcess& b) {
    // The three scalars are packed into temporary vectors so that they get the same bitwise
    // comparison as the arrays.
    return same_bits(a.log_hyperparameters, b.log_hyperparameters) && same_bits(a.lower_factor, b.lower_factor) &&
           same_bits(a.alpha, b.alpha) && same_bits({a.mean, a.log_marginal_likelihood, a.jitter},
                                                    {b.mean, b.log_marginal_likelihood, b.jitter});
}

struct Data {
    UnitCube cube;
    std::vector<double> points;  // unit coordinates
    std::vector<double> values;
};

// Draws n points of d genes, point after point, so gene k of point i is at i * d + k. The same
// seed gives the same set.
Data data(std::size_t n, std::size_t d, std::uint64_t seed) {
    Data out{UnitCube::create(std::vector<Bound>(d, Bound{0.0, 1.0})), {}, {}};
    StreamRng rng = StreamRng::seed_from_u64(seed);
    for (std::size_t i = 0; i < n; ++i) {
        double v = 0.0;
        for (std::size_t k = 0; k < d; ++k) {
            const double x = rng.uniform_in(0.0, 1.0);
            out.points.push_back(x);
            // The weight k + 1 gives the genes unequal influence: with two genes, v = sin(4·x0) +
            // 2·sin(4·x1).
            v += std::sin(4.0 * x) * static_cast<double>(k + 1);
        }
        out.values.push_back(10.0 * v + 3.0);
    }
    return out;
}

GaussianProcess fitted(const FitSettings& s, const Data& d, std::optional<std::span<const double>> warm = std::nullopt) {
    return fit(s, d.cube, d.points, d.values, warm).value();
}

TEST(GaussianProcessFit, SameModelForAnyThreadCount) {
    const Data d = data(14, 2, 1);
    for (const NoiseConfig noise : {NoiseConfig::fixed(1e-4), NoiseConfig::learned(1e-6)}) {
        const FitSettings s{noise, 6, 42, Kernel::Matern52};
        std::optional<GaussianProcess> serial;
        {
            // The inner block destroys this limit before the limit of 8 is made, so the two never
            // overlap. `serial` is an optional declared outside because it must outlive the block.
            pool::ThreadLimit one(1);
            serial = fitted(s, d);
        }
        pool::ThreadLimit many(8);
        EXPECT_TRUE(same_model(*serial, fitted(s, d))) << noise.text();
        // the search improves on its first start
        const std::vector<double> start = noise.is_learned() ? std::vector<double>{-0.6931471805599453, -0.6931471805599453, 0.0, std::log(1e-4)}
                                                             : std::vector<double>{-0.6931471805599453, -0.6931471805599453, 0.0};
        // The start above holds logarithms: ln 0.5 = -0.693 for each of the two genes, ln 1 = 0,
        // and a fourth entry only when the noise is learned. Its likelihood is taken on
        // standardised values, to be comparable with the one the fit reports.
        const model::Standardised y = model::standardise(d.values);
        model::ModelWorkspace w = model::ModelWorkspace::create(14);
        const double at_start = GaussianProcess::log_marginal_likelihood_gradient(
            {d.points, y.values, 14, 2, Kernel::Matern52}, start, noise, w, std::nullopt);
        // Strictly greater, so a search that hands back its start unchanged fails.
        EXPECT_GT(serial->log_marginal_likelihood, at_start);
    }
}

TEST(GaussianProcessFit, OneStartDrawsNothingAndWarmStarts) {
    const Data d = data(10, 2, 2);
    const FitSettings one{NoiseConfig::fixed(1e-4), 1, 1, Kernel::SquaredExponential};
    FitSettings other_seed = one, zero_starts = one;
    other_seed.seed = 999;
    // Zero starts must behave as one start, not as an error or an empty search.
    zero_starts.starts = 0;
    const GaussianProcess base = fitted(one, d);
    EXPECT_TRUE(same_model(base, fitted(other_seed, d)));
    EXPECT_TRUE(same_model(base, fitted(zero_starts, d)));
    // a warm start of another length is the default start
    const std::vector<double> wrong{0.1, 0.2};
    EXPECT_TRUE(same_model(base, fitted(one, d, wrong)));
    // one of the right length is clamped into the bounds
    const std::vector<double> outside{-50.0, 50.0, 0.5}, clamped{-4.605170185988091, 4.605170185988092, 0.5};
    EXPECT_TRUE(same_model(fitted(one, d, outside), fitted(one, d, clamped)));
    // A NaN in front must not disturb the entries after it: -9 still becomes 0. The NaN itself
    // passes through, as the next check shows.
    EXPECT_EQ(clamp_into_bounds(std::vector<double>{nan, -9.0, 9.0},
                                std::vector<Bound>{{0.0, 1.0}, {0.0, 1.0}, {0.0, 1.0}})[1], 0.0);
    EXPECT_TRUE(std::isnan(clamp_into_bounds(std::vector<double>{nan}, std::vector<Bound>{{0.0, 1.0}})[0]));
}

TEST(GaussianProcessFit, NoVaryingGeneLearnsTheVariancesOnly) {
    const std::vector<double> values{1.0, 4.0, 2.0};
    // Both ends of the bound are 0.5, so the points have no coordinates: the fit gets an empty
    // vector of points beside three values.
    const UnitCube flat = UnitCube::create(std::vector<Bound>{{0.5, 0.5}});
    for (const NoiseConfig noise : {NoiseConfig::fixed(0.0), NoiseConfig::learned(0.01)}) {
        const GaussianProcess m =
            fit({noise, 3, 0, Kernel::Matern52}, flat, std::vector<double>{}, values).value();
        // Without genes one entry remains, and learned noise adds a second.
        EXPECT_EQ(m.log_hyperparameters.size(), noise.is_learned() ? 2u : 1u);
        EXPECT_TRUE(std::isfinite(m.log_marginal_likelihood));
    }
    // equal points without noise still fit, with a jitter
    const Data d{UnitCube::create(std::vector<Bound>{{0.0, 1.0}}), {0.3, 0.3, 0.8}, {1.0, 2.0, 0.0}};
    const GaussianProcess m = fitted({NoiseConfig::fixed(0.0), 2, 5, Kernel::Matern52}, d);
    // Two equal points give the covariance matrix two equal rows. With no noise on the diagonal it
    // is singular, so a factorisation needs the jitter.
    EXPECT_GT(m.jitter, 0.0);
}

TEST(GaussianProcessFit, ModelChecksInOrder) {
    // Everything that can be refused here starts out wrong, and each later call repairs just the
    // setting refused before it. The next refusal therefore shows which check follows.
    ModelDescription description{{{0.0, 1.0}, {0.0, 1.0}}, Kernel::Matern52, NoiseConfig::learned(2.0), 0, 0, {}};
    const std::vector<std::vector<double>> points{{0.5, 0.5}, {0.1, nan}};
    const std::vector<double> values{1.0, nan};
    // the points come before the values, the values before the starts, the starts before the noise
    EXPECT_EQ(create_model(description, points, values).error().message(),
              "invalid setting `points`: point 1 must have 2 finite genes, got Reals { genes: [0.1, NaN] }");
    const std::vector<std::vector<double>> good{{0.5, 0.5}, {0.1, 0.2}};
    EXPECT_EQ(create_model(description, good, values).error().message(),
              "invalid setting `values`: value 1 isn't finite: NaN");
    EXPECT_EQ(create_model(description, good, std::vector<double>{1.0, 2.0}).error().setting(), std::string("starts"));
    description.starts = 1;
    EXPECT_EQ(create_model(description, good, std::vector<double>{1.0, 2.0}).error().setting(), std::string("noise"));
    description.noise = NoiseConfig::learned(0.5);
    EXPECT_TRUE(create_model(description, good, std::vector<double>{1.0, 2.0}).has_value());
}

}  // namespace
}  // namespace quorlane::algorithm::bo
