// The acquisition functions against high-precision and library values, their gradients
// against finite differences, and the feasibility weighting.

#include "algorithm/bo/acquisition.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "algorithm/bo/gp_fit.hpp"

namespace quorlane::algorithm::bo::acquisition_test {
namespace {

// log(φ(z) + zΦ(z)) to 20 digits (mpmath, 60 digits of working precision).
TEST(Acquisition, LogHMatchesHighPrecisionValues) {
    // The table runs from positive z far into the lower tail, where φ(z) and zΦ(z) nearly cancel
    // and the plain formula loses its digits.
    const struct {
        double z, expected;
    } cases[] = {
        {5.0, 1.6094379231264313851},    {1.0, 0.080026218849306940029}, {0.0, -0.91893853320467274178},
        {-0.5, -1.6205162643873199193},  {-1.0, -2.4851210257126413368}, {-2.0, -4.7687835239171141569},
        {-5.0, -16.744301162660990143},  {-10.0, -55.553122036122355927}, {-20.0, -206.91783850942509785},
        {-38.0, -730.19618340211373916}, {-40.0, -808.29856835661996024}, {-64.0, -2057.2374364969520885},
        {-100.0, -5010.1295788002497923}, {-1e8, -5000000000000037.7603},
    };
    // The tolerance is relative: about 9e-13 at z = 0, but about 5000 at z = -1e8, which is why
    // that last point is tested again below for exact equality.
    for (const auto& c : cases)
        EXPECT_NEAR(Acquisition::log_h(c.z), c.expected, 1e-12 * std::abs(c.expected)) << "z = " << c.z;
    // Far out the value is the asymptote itself.
    const double z = -1e8;
    // With mean 0 and deviation 1 the standardised gap is the incumbent itself, -1e8, and the log
    // of the deviation adds nothing. The constant is log √(2π).
    EXPECT_EQ(Acquisition::log_expected_improvement(0.0, 1.0, z).value,
              -0.5 * z * z - 0.9189385332046728 - 2.0 * std::log(-z));
}

// log Φ from scipy.special.log_ndtr, φ/Φ from mpmath.
TEST(Acquisition, LogNormalCdfAndRatio) {
    const struct {
        double z, expected;
    } log_cdf[] = {{3.0, -0.0013508099647481925}, {0.0, -0.6931471805599453}, {-0.5, -1.1759117615936188},
                   {-1.0, -1.8410216450092634},   {-5.0, -15.064998393988727}, {-30.0, -454.32124395634327},
                   {-100.0, -5005.524208694205}};
    for (const auto& c : log_cdf) EXPECT_NEAR(log_normal_cdf(c.z), c.expected, 1e-13 * std::abs(c.expected)) << c.z;
    const struct {
        double z, expected;
    } ratio[] = {{2.0, 0.055247862678989959102}, {0.0, 0.79788456080286535588}, {-1.0, 1.5251352761609812091},
                 {-5.0, 5.1865039671258421156},  {-40.0, 40.024968847207263723}};
    // The ratio φ/Φ is positive, so the tolerance needs no absolute value here. It approaches -z
    // in the lower tail: 40.02 at z = -40.
    for (const auto& c : ratio) EXPECT_NEAR(normal_ratio(c.z), c.expected, 1e-13 * c.expected) << c.z;
}

// The derivatives of log EI in mean and deviation against central differences of its value.
TEST(Acquisition, LogExpectedImprovementDerivatives) {
    for (double z : {3.0, 0.2, -0.9, -1.5, -10.0, -63.0, -70.0, -100.0}) {
        // The mean is chosen to give the wanted z: for z = 3 it is 0.3 - 2.1 = -1.8, and for z =
        // -100 it is 70.3.
        const double sigma = 0.7, best = 0.3, mu = best - z * sigma;
        const auto t = Acquisition::log_expected_improvement(mu, sigma, best);
        // The step grows with the mean, so that mu + h and mu - h stay well apart in floating
        // point: at mu = 70.3 it is about 7e-5.
        const double h = 1e-6 * std::max(1.0, std::abs(mu));
        const double dmu = (Acquisition::log_expected_improvement(mu + h, sigma, best).value -
                            Acquisition::log_expected_improvement(mu - h, sigma, best).value) / (2 * h);
        const double hs = 1e-7;
        const double dsigma = (Acquisition::log_expected_improvement(mu, sigma + hs, best).value -
                               Acquisition::log_expected_improvement(mu, sigma - hs, best).value) / (2 * hs);
        // The tolerance is relative for slopes above 1 in size and absolute below that, so a slope
        // near 0 doesn't demand impossible precision.
        EXPECT_NEAR(t.d_mean, dmu, 1e-5 * std::max(1.0, std::abs(dmu))) << z;
        EXPECT_NEAR(t.d_deviation, dsigma, 1e-4 * std::max(1.0, std::abs(dsigma))) << z;
    }
}

TEST(Acquisition, CheckRefusesNegativeOrNonFiniteParameters) {
    using Kind = Acquisition::Kind;
    // -0.0 compares equal to 0 and so passes as a xi.
    EXPECT_TRUE(Acquisition::check({Kind::ProbabilityOfImprovement, -0.0}));
    // Expected improvement is accepted with -5, a value that is refused as a xi below, so the
    // parameter's range depends on the kind.
    EXPECT_TRUE(Acquisition::check({Kind::ExpectedImprovement, -5.0}));
    const auto xi = Acquisition::check({Kind::ProbabilityOfImprovement, -1.0});
    ASSERT_FALSE(xi);
    EXPECT_EQ(xi.error().setting(), std::string("acquisition"));
    EXPECT_EQ(xi.error().text(), "xi must be finite and at least 0, got -1");
    const auto beta = Acquisition::check({Kind::UpperConfidenceBound, INFINITY});
    ASSERT_FALSE(beta);
    EXPECT_EQ(beta.error().text(), "beta must be finite and at least 0, got inf");
}

TEST(Acquisition, TransformValues) {
    // With no finite value there is nothing to stand in for the others, so the result is empty.
    EXPECT_FALSE(transform_values(std::vector<double>{NAN, INFINITY}, false));
    const auto plain = transform_values(std::vector<double>{3.0, NAN, 1.0}, false);
    ASSERT_TRUE(plain);
    // The NaN takes the largest finite value, 3, which is the worst one when minimising.
    EXPECT_EQ(*plain, (std::vector<double>{3.0, 3.0, 1.0}));
    // Gaps 0, 1, 2, 4: the lower quartile (index 1) is 1.
    const auto logged = transform_values(std::vector<double>{5.0, 1.0, 2.0, 3.0, NAN}, true);
    ASSERT_TRUE(logged);
    // The shift is the quartile, 1, so each target is log(gap + 1): the value 5 has gap 4 and
    // gives log 5, and the least value has gap 0 and gives 0. The NaN at index 4 again gets the
    // worst target.
    EXPECT_DOUBLE_EQ((*logged)[0], std::log(5.0));
    EXPECT_DOUBLE_EQ((*logged)[1], 0.0);
    EXPECT_DOUBLE_EQ((*logged)[4], std::log(5.0));
    // All equal: the shift is 1 and every target 0.
    EXPECT_EQ(*transform_values(std::vector<double>{2.0, 2.0}, true), (std::vector<double>{0.0, 0.0}));
}

// Fits a model on the unit square to five values, one for each of the five points below. The
// points are stored flat, two coordinates after another, so `values` must hold five numbers.
model::GaussianProcess small_model(std::vector<double> values) {
    const Bounds bounds{{0.0, 1.0}, {0.0, 1.0}};
    std::vector<double> points{0.1, 0.2, 0.8, 0.3, 0.4, 0.9, 0.6, 0.6, 0.25, 0.7};
    auto made = fit({model::NoiseConfig::fixed(1e-4), 2, 7, model::Kernel::Matern52}, model::UnitCube::create(bounds),
                    points, values);
    EXPECT_TRUE(made);
    return *made;
}

Surrogate surrogate(bool constrained) {
    Surrogate s;
    s.objective = small_model({1.0, 0.5, 2.0, 0.2, 1.5});
    s.has_incumbent = true;
    // The incumbent is kept in the model's standardised units, not raw ones. The raw 0.2 is the
    // least objective value above, and its point has constraint value -0.2, so it is feasible in
    // the constrained surrogate too.
    s.incumbent = (0.2 - s.objective.value_mean) / s.objective.value_scale;
    if (constrained) {
        s.constraints.push_back(small_model({-1.0, 0.5, 1.0, -0.2, 0.3}));
        // The raw limit 0 is converted with the constraint model's own mean and scale, which
        // differ from those of the objective.
        s.limits.push_back((0.0 - s.constraints[0].value_mean) / s.constraints[0].value_scale);
    }
    return s;
}

// Writing Φ through `erfc` keeps relative precision for negative z, where 1 minus a value close to
// 1 would lose it.
double normal_cdf(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }
double normal_pdf(double z) { return std::exp(-0.5 * z * z) / std::sqrt(2.0 * M_PI); }

TEST(Acquisition, ValuesFollowTheirDefinitions) {
    const Surrogate s = surrogate(false);
    const Surrogate c = surrogate(true);
    using Kind = Acquisition::Kind;
    for (const std::vector<double>& x : {std::vector<double>{0.5, 0.5}, {0.05, 0.95}, {0.35, 0.85}}) {
        const auto p = s.objective.posterior(x);
        // The floor on the variance keeps sigma at 1e-6 or more, so the division by it below is
        // defined.
        const double sigma = std::sqrt(std::max(p.variance, 1e-12));
        const double z = (s.incumbent - p.mean) / sigma;
        const double ei = sigma * (normal_pdf(z) + z * normal_cdf(z));
        EXPECT_NEAR(s.acquisition({Kind::ExpectedImprovement, 0}, x), ei, 1e-14 + 1e-12 * ei);
        EXPECT_NEAR(s.acquisition({Kind::LogExpectedImprovement, 0}, x), std::log(ei), 1e-12 * std::abs(std::log(ei)));
        // xi is given in raw objective units, so it is divided by the model's scale before it is
        // taken from the standardised gap.
        const double zp = (s.incumbent - p.mean - 0.1 / s.objective.value_scale) / sigma;
        EXPECT_NEAR(s.acquisition({Kind::ProbabilityOfImprovement, 0.1}, x), std::log(normal_cdf(zp)), 1e-12);
        // The exploration weight is the square root of beta, here √4 = 2. The mean is subtracted
        // because the objective is minimised while the acquisition is maximised.
        EXPECT_NEAR(s.acquisition({Kind::UpperConfidenceBound, 4.0}, x), 2.0 * sigma - p.mean, 1e-12);
        // The constraint weighs expected improvement by Φ(J), the others by log Φ(J).
        const auto q = c.constraints[0].posterior(x);
        const double feasible = normal_cdf((c.limits[0] - q.mean) / std::sqrt(std::max(q.variance, 1e-12)));
        EXPECT_NEAR(c.acquisition({Kind::ExpectedImprovement, 0}, x), ei * feasible, 1e-12);
        EXPECT_NEAR(c.acquisition({Kind::LogExpectedImprovement, 0}, x), std::log(ei) + std::log(feasible), 1e-10);
        // Without an incumbent only the feasibility counts, whatever the acquisition.
        Surrogate none = c;
        // The copy still holds its old incumbent value, so this also shows that the flag alone
        // decides. The result is a log even for plain expected improvement.
        none.has_incumbent = false;
        EXPECT_NEAR(none.acquisition({Kind::ExpectedImprovement, 0}, x), std::log(feasible), 1e-10);
    }
}

TEST(Acquisition, GradientsMatchFiniteDifferences) {
    using Kind = Acquisition::Kind;
    const Acquisition kinds[] = {{Kind::ExpectedImprovement, 0}, {Kind::LogExpectedImprovement, 0},
                                 {Kind::ProbabilityOfImprovement, 0.05}, {Kind::UpperConfidenceBound, 2.0}};
    for (bool constrained : {false, true}) {
        const Surrogate s = surrogate(constrained);
        for (const Acquisition& a : kinds) {
            // The upper confidence bound is left out with constraints; `Bo::set_provides` refuses
            // that pairing.
            if (constrained && a.kind == Kind::UpperConfidenceBound) continue;
            for (const std::vector<double>& x : {std::vector<double>{0.5, 0.45}, {0.15, 0.9}, {0.7, 0.1}}) {
                std::vector<double> g(2);
                // The call with a span writes the gradient into `g`, one entry per gene, and its
                // value is ignored here.
                s.acquisition(a, x, std::span<double>(g));
                for (std::size_t k = 0; k < 2; ++k) {
                    std::vector<double> up = x, down = x;
                    const double h = 1e-6;
                    up[k] += h;
                    down[k] -= h;
                    // Only gene `k` moves, by 1e-6 each way, and the other gene keeps its value,
                    // so this approximates one partial derivative.
                    const double fd = (s.acquisition(a, up) - s.acquisition(a, down)) / (2 * h);
                    EXPECT_NEAR(g[k], fd, 1e-5 * std::max(1.0, std::abs(fd)))
                        << static_cast<int>(a.kind) << " constrained " << constrained << " gene " << k;
                }
            }
        }
    }
}

TEST(Acquisition, ConditioningMovesTheIncumbentToAFeasibleFantasy) {
    const Surrogate c = surrogate(true);
    model::PendingObservations pending;
    const std::vector<double> point{0.5, 0.5};
    // A constraint value at or below its limit is feasible, so one unit above and one below give
    // clear cases in standardised units.
    const double infeasible = c.limits[0] + 1.0, feasible = c.limits[0] - 1.0;
    // The objective is a full unit better than the incumbent, so only the constraint value can
    // keep this point from replacing it.
    pending.push(point, c.incumbent - 1.0, std::vector<double>{infeasible});
    auto first = c.condition(pending);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->incumbent, c.incumbent);
    // Five fitted points and one pending: an infeasible fantasy still enters the models.
    EXPECT_EQ(first->objective.point_count, 6u);
    pending.push(std::vector<double>{0.9, 0.9}, c.incumbent - 0.5, std::vector<double>{feasible});
    // `c` itself is conditioned again, now on both pending points, which gives 5 + 2 = 7 below.
    auto second = c.condition(pending);
    ASSERT_TRUE(second);
    // The feasible point wins with -0.5 although the infeasible one offers -1.0.
    EXPECT_EQ(second->incumbent, c.incumbent - 0.5);
    EXPECT_EQ(second->constraints[0].point_count, 7u);
}

}  // namespace
}  // namespace quorlane::algorithm::bo
