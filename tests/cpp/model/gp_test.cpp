/*
 * Checks a Gaussian process model through properties that need no stored answers. Analytic
 * gradients are compared with central differences, and predictions are probed at data points, far
 * from them and without any varying gene. The helpers make repeatable points from a seed, derive
 * smooth values from them and build a model with given hyperparameters. Further cases cover the
 * factorisation's jitter, conditioning, the mapping between genes and unit coordinates, and the
 * limits on noise settings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "model/gp.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::model::gp_test {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Points lie one after another in a flat vector: coordinate k of point i is at i * d + k. A fixed
// seed gives the same points on each run.
std::vector<double> random_unit_points(std::size_t n, std::size_t d, std::uint64_t seed) {
    StreamRng rng = StreamRng::seed_from_u64(seed);
    std::vector<double> out(n * d);
    for (double& x : out) x = rng.uniform_in(0.0, 1.0);
    return out;
}

// A smooth target, the sum of sin(3x + k) over the coordinates. The number of points follows from
// the length of the vector, so d must be at least 1 when there are points.
std::vector<double> values_of(const std::vector<double>& points, std::size_t d) {
    std::vector<double> y;
    for (std::size_t i = 0; i * d < points.size(); ++i) {
        double v = 0.0;
        for (std::size_t k = 0; k < d; ++k) v += std::sin(3.0 * points[i * d + k] + static_cast<double>(k));
        y.push_back(v);
    }
    return y;
}

// A model of given hyperparameters on the unit square (bounds [0, 1] per gene).
GaussianProcess unit_model(Kernel kernel, const std::vector<double>& points, std::size_t d, double noise,
                           std::vector<double> length_scales) {
    // With these bounds a unit coordinate equals its gene value, so the same points serve for
    // computing the values and for the model.
    const std::vector<Bound> bounds(d, Bound{0.0, 1.0});
    const std::vector<double> y = values_of(points, d);
    const Hyperparameters given{0.3, std::move(length_scales), 1.7, noise};
    return GaussianProcess::set_hyperparameters(given, kernel, UnitCube::create(bounds), points, y).value();
}

// Rows with fixed noise have three entries in theta and rows with learned noise four, so the
// derivative for the noise is tested by the last two rows.
TEST(GaussianProcessModel, LikelihoodGradientMatchesCentralDifferences) {
    struct Row {
        Kernel kernel;
        NoiseConfig noise;
        std::vector<double> theta;
    };
    const Row rows[] = {
        {Kernel::Matern52, NoiseConfig::fixed(1e-3), {-1.0, -0.3, 0.4}},
        {Kernel::SquaredExponential, NoiseConfig::fixed(1e-3), {-1.2, -0.5, 0.2}},
        {Kernel::Matern52, NoiseConfig::learned(1e-6), {-0.8, -1.5, 0.1, -3.0}},
        {Kernel::SquaredExponential, NoiseConfig::learned(1e-6), {-1.0, -0.7, -0.2, -2.0}},
    };
    const std::size_t n = 9, d = 2;
    const std::vector<double> points = random_unit_points(n, d, 5);
    const std::vector<double> y = standardise(values_of(points, d)).values;
    for (const Row& row : rows) {
        SCOPED_TRACE(kernel_name(row.kernel));
        const ModelData data{points, y, n, d, row.kernel};
        // One workspace serves the calls of a row. The analytic gradient sits in its own vector,
        // so the later evaluations at shifted theta can reuse the workspace without disturbing it.
        ModelWorkspace w = ModelWorkspace::create(n);
        std::vector<double> gradient(row.theta.size(), 0.0);
        const double lml = GaussianProcess::log_marginal_likelihood_gradient(data, row.theta, row.noise, w,
                                                                              std::span<double>(gradient));
        ASSERT_TRUE(std::isfinite(lml));
        for (std::size_t i = 0; i < row.theta.size(); ++i) {
            // A central difference errs by about h squared, 1e-10 here, plus rounding divided by
            // h. Both stay well under the tolerance; a much smaller h would let the rounding take
            // over.
            const double h = 1e-5;
            std::vector<double> up = row.theta, down = row.theta;
            up[i] += h;
            down[i] -= h;
            const double f_up = GaussianProcess::log_marginal_likelihood_gradient(data, up, row.noise, w, std::nullopt);
            const double f_down =
                GaussianProcess::log_marginal_likelihood_gradient(data, down, row.noise, w, std::nullopt);
            const double numeric = (f_up - f_down) / (2 * h);
            // The tolerance is absolute for small derivatives and relative for large ones: 1.1e-5
            // at 0.1, about 1e-3 at 100.
            EXPECT_NEAR(gradient[i], numeric, 1e-5 * (1.0 + std::abs(numeric))) << "entry " << i;
        }
    }
}

TEST(GaussianProcessModel, PosteriorGradientsMatchCentralDifferences) {
    const std::size_t d = 3;
    const std::vector<double> points = random_unit_points(12, d, 7);
    for (Kernel kernel : {Kernel::Matern52, Kernel::SquaredExponential}) {
        SCOPED_TRACE(kernel_name(kernel));
        const GaussianProcess model = unit_model(kernel, points, d, 1e-4, {0.4, 0.6, 0.3});
        // The second point lies outside the unit cube in two coordinates, so the gradients must
        // hold there too and posterior must not clamp its argument.
        for (const std::vector<double>& z : {std::vector<double>{0.3, 0.7, 0.5}, std::vector<double>{1.2, -0.1, 0.4}}) {
            std::vector<double> gm(d), gv(d);
            model.posterior(z, std::span<double>(gm), std::span<double>(gv));
            for (std::size_t i = 0; i < d; ++i) {
                const double h = 1e-6;
                std::vector<double> up = z, down = z;
                up[i] += h;
                down[i] -= h;
                const Prediction a = model.posterior(up), b = model.posterior(down);
                EXPECT_NEAR(gm[i], (a.mean - b.mean) / (2 * h), 1e-6 * (1 + std::abs(gm[i])));
                EXPECT_NEAR(gv[i], (a.variance - b.variance) / (2 * h), 1e-6 * (1 + std::abs(gv[i])));
            }
        }
    }
}

TEST(GaussianProcessModel, FactorJitterAndRefusedScales) {
    // two equal points: K is singular without noise, and 1e-10 of the diagonal suffices
    const std::vector<double> points{0.2, 0.5, 0.2, 0.5, 0.9, 0.1};
    const std::vector<double> y{0.0, 1.0, -1.0};
    const ModelData data{points, y, 3, 2, Kernel::Matern52};
    const std::vector<double> ls{0.5, 0.5};
    ModelWorkspace w = ModelWorkspace::create(3);
    const Factored f = GaussianProcess::factor(data, ls, 4.0, 0.0, w);
    EXPECT_TRUE(f.ok);
    // Points 0 and 1 give the block [4 4; 4 4], whose second pivot is 0. Adding 4e-10 to the
    // diagonal lifts that pivot to about 8e-10, enough to factor.
    EXPECT_EQ(f.jitter, 1e-10 * 4.0);
    // Noise of 0.5 makes the diagonal 2.5 against 2.0 between the equal points, so the matrix
    // factors without jitter.
    EXPECT_EQ(GaussianProcess::factor(data, ls, 2.0, 0.5, w).jitter, 0.0);
    // a diagonal that is not a positive finite number fails before any attempt
    for (const auto& [s2, n2] : {std::pair{0.0, 0.0}, {-1.0, 0.5}, {nan, 0.0}, {inf, 0.0}}) {
        EXPECT_FALSE(GaussianProcess::factor(data, ls, s2, n2, w).ok) << s2 << " " << n2;
    }
}

TEST(GaussianProcessModel, NoPointsAndFarAndNearPredictions) {
    ModelWorkspace empty = ModelWorkspace::create(0);
    const ModelData none{{}, {}, 0, 2, Kernel::Matern52};
    const std::vector<double> ls{1.0, 1.0};
    // Must come before the likelihood call, which is given the workspace but not the length scales
    // and so relies on what factor left there.
    ASSERT_TRUE(GaussianProcess::factor(none, ls, 1.0, 0.0, empty).ok);
    const MeanAndLikelihood m = GaussianProcess::log_marginal_likelihood_of(none, empty, std::nullopt);
    EXPECT_TRUE(std::isnan(m.mean));
    EXPECT_EQ(m.log_marginal_likelihood, 0.0);
    // The comparison above can't tell -0.0 from 0.0; this line pins the negative zero.
    EXPECT_TRUE(std::signbit(m.log_marginal_likelihood));

    const std::vector<double> points = random_unit_points(6, 2, 3);
    const GaussianProcess model = unit_model(Kernel::SquaredExponential, points, 2, 0.0, {0.3, 0.3});
    // At least 39 units away in each coordinate, or 130 length scales, the kernel underflows to 0.
    // The data then say nothing and the prediction falls back to the model's mean and signal
    // variance.
    const Prediction far = model.posterior(std::vector<double>{40.0, -40.0});
    EXPECT_NEAR(far.mean, model.mean, 1e-12);
    EXPECT_NEAR(far.variance, model.signal_variance, 1e-12);
    // Without noise the model passes through its data. The variance there is a difference of
    // nearly equal numbers, which rounding could push below 0, hence the lower limit.
    for (std::size_t i = 0; i < 6; ++i) {
        const Prediction at = model.posterior(std::span<const double>(points).subspan(2 * i, 2));
        EXPECT_GE(at.variance, 0.0);
        EXPECT_LT(at.variance, 1e-8);
        EXPECT_NEAR(at.mean, model.values[i], 1e-6);
    }
    // d = 0: every kernel value is σ², one prediction everywhere
    const UnitCube flat = UnitCube::create(std::vector<Bound>{{1.0, 1.0}, {nan, 2.0}});
    EXPECT_EQ(flat.dimension(), 0u);
    // Points without coordinates take no room in the vector, so the count of three comes from the
    // values. The length scales 0.0 and NaN belong to genes that don't vary and must not cause a
    // refusal.
    const GaussianProcess constant =
        GaussianProcess::set_hyperparameters({0.0, {0.0, nan}, 1.0, 0.1}, Kernel::Matern52, flat,
                                             std::vector<double>{}, std::vector<double>{1.0, 2.0, 4.0})
            .value();
    // Both arguments are whole genomes with values outside the bounds. Equality is exact because
    // no gene may enter the computation.
    const Prediction a = constant.predict(std::vector<double>{1.0, 5.0}), b = constant.predict(std::vector<double>{-3.0, 0.0});
    EXPECT_EQ(a.mean, b.mean);
    EXPECT_EQ(a.variance, b.variance);
}

TEST(GaussianProcessModel, ConditioningOnThePosteriorMeanPinsIt) {
    const std::vector<double> points = random_unit_points(7, 2, 11);
    const GaussianProcess model = unit_model(Kernel::Matern52, points, 2, 0.0, {0.3, 0.5});
    const std::vector<double> z{0.45, 0.55};
    const Prediction before = model.posterior(z);
    // Conditioning on the value already predicted should leave the mean at z in place and remove
    // its variance.
    const auto conditioned = model.condition(z, std::vector<double>{before.mean});
    ASSERT_TRUE(conditioned.has_value());
    EXPECT_EQ(conditioned->point_count, 8u);
    // The scaling of the values must not be worked out afresh with the eighth point, or the means
    // before and after would be on different scales.
    EXPECT_EQ(conditioned->value_mean, model.value_mean);
    EXPECT_EQ(conditioned->value_scale, model.value_scale);
    const Prediction after = conditioned->posterior(z);
    EXPECT_NEAR(after.mean, before.mean, 1e-6);
    EXPECT_LT(after.variance, 1e-8);
    // Shows that the variance at z wasn't tiny to begin with, so its drop comes from the
    // conditioning.
    EXPECT_GT(before.variance, 1e-4);
}

TEST(GaussianProcessModel, UnitCubeEdges) {
    const UnitCube cube = UnitCube::create(std::vector<Bound>{{-1.0, 3.0}, {2.0, 2.0}, {0.0, 0.1}});
    // Gene 1 has equal bounds and gets no unit coordinate. Later indices count varying genes, so k
    // = 1 means gene 2.
    EXPECT_EQ(cube.varying, (std::vector<std::size_t>{0, 2}));
    struct Row {
        std::size_t k;
        double u, expected;
    };
    // Gene 0 spans -1 to 3, so 0.25 maps to -1 + 0.25 * 4 = 0. From 1 upwards the result is
    // exactly the upper bound, from 0 downwards the lower one.
    const Row rows[] = {{0, 1.0, 3.0}, {0, 7.0, 3.0}, {0, 0.0, -1.0}, {0, -0.5, -1.0}, {0, 0.25, 0.0},
                        {1, 1.0, 0.1}};
    for (const Row& row : rows) EXPECT_EQ(cube.coordinate_from_unit(row.k, row.u), row.expected) << row.u;
    // Just below 1, rounding in lower + u * width must not carry the result past the bound.
    EXPECT_LE(cube.coordinate_from_unit(1, 0.9999999999999999), 0.1);
    EXPECT_TRUE(std::isnan(cube.coordinate_from_unit(0, nan)));
    std::vector<double> u(2);
    cube.to_unit(std::vector<double>{5.0, 2.0, 0.05}, u);
    EXPECT_EQ(u, (std::vector<double>{1.5, 0.5}));  // nothing is clamped
    // The way back does clamp: 1.5 becomes 3.0, not 5.0. The constant gene is filled in with its
    // 2.0.
    EXPECT_EQ(cube.from_unit(u), (std::vector<double>{3.0, 2.0, 0.05}));
    const UnitCube integers = UnitCube::create(std::vector<IntegerBound>{{-3, 5}, {7, 7}});
    EXPECT_EQ(integers.varying, std::vector<std::size_t>{0});
    // The width is the difference of the bounds, 5 - (-3) = 8, not the nine integers between them.
    EXPECT_EQ(integers.widths, std::vector<double>{8.0});
    EXPECT_EQ(integers.all_lowers, (std::vector<double>{-3.0, 7.0}));
}

TEST(GaussianProcessModel, NoiseChecksAndTexts) {
    struct Row {
        NoiseConfig noise;
        bool ok;
        const char* text;
    };
    // Zero is allowed as fixed noise, with either sign, but not as a learned minimum, whose limits
    // 0 and 1 are both excluded.
    const Row rows[] = {
        {NoiseConfig::fixed(0.0), true, "Fixed(0.0)"},
        {NoiseConfig::fixed(-0.0), true, "Fixed(-0.0)"},
        {NoiseConfig::fixed(-1.0), false, "Fixed(-1.0)"},
        {NoiseConfig::fixed(nan), false, "Fixed(NaN)"},
        {NoiseConfig::fixed(inf), false, "Fixed(inf)"},
        {NoiseConfig::learned(0.5), true, "Learned { min: 0.5 }"},
        {NoiseConfig::learned(0.0), false, "Learned { min: 0.0 }"},
        {NoiseConfig::learned(1.0), false, "Learned { min: 1.0 }"},
        {NoiseConfig::learned(nan), false, "Learned { min: NaN }"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.noise.text(), row.text);
        const Status s = NoiseConfig::check(row.noise);
        EXPECT_EQ(s.has_value(), row.ok) << row.text;
        // An error exists just for refused settings; a wrong verdict has already failed the check
        // above.
        if (!s) {
            EXPECT_EQ(s.error().message(),
                      std::string("invalid setting `noise`: a learned noise's least variance must be between 0 and 1 "
                                  "(exclusive), and a fixed one finite and at least 0; got ") +
                          row.text);
        }
    }
}

}  // namespace
}  // namespace quorlane::model
