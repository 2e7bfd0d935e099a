/*
 * Derives the constants of a CMA-ES run from the dimension, λ and the covariance form, with the
 * weights first because their effective count mu_eff enters the learning rates, which in turn set
 * the decomposition interval.
 */
#include "algorithm/cmaes_params.hpp"

#include <cmath>
#include <limits>

#include "algorithm/nan_rules.hpp"
#include "math/portable.hpp"

namespace quorlane::algorithm::cmaes {

std::uint64_t saturating_count(double x) {
    // The negated test sends NaN to 0 along with negatives; casting either could be undefined.
    if (!(x > 0)) return 0;
    if (x >= 0x1p64) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(x);
}

CmaesParams CmaesParams::create(std::uint64_t n_count, std::uint64_t lambda, bool diagonal) {
    const double n = static_cast<double>(n_count);
    const double lambda_f = static_cast<double>(lambda);
    const std::uint64_t mu = lambda / 2;

    // Log-linear weights: w'_i = ln((λ + 1)/2) − ln i, normalised to sum 1.
    std::vector<double> weights(static_cast<std::size_t>(mu));
    const double top = math::log((lambda_f + 1.0) * 0.5);
    double sum = 0;
    for (std::uint64_t i = 1; i <= mu; ++i) {
        // For λ = 4, ln 2.5 − ln i gives 0.916 and 0.223, normalised to 0.804 and 0.196, so mu_eff
        // ≈ 1.46.
        weights[i - 1] = top - math::log(static_cast<double>(i));
        sum += weights[i - 1];
    }
    double squares = 0;
    for (double& w : weights) {
        w = w / sum;
        squares += w * w;
    }
    const double mu_eff = 1.0 / squares;

    const double c_sigma = (mu_eff + 2.0) / ((mu_eff + n) + 5.0);
    const double excess = at_least_nan_to_floor(std::sqrt((mu_eff - 1.0) / (n + 1.0)) - 1.0, 0.0);
    const double d_sigma = 2.0 * excess + 1.0 + c_sigma;
    const double c_c = (mu_eff / n + 4.0) / (2.0 * mu_eff / n + (4.0 + n));
    const double alpha = diagonal ? (n + 2.0) / 3.0 * 2.0 : 2.0;
    const double c1 = at_most_nan_to_ceiling(alpha / ((n + 1.3) * (n + 1.3) + mu_eff), 1.0);
    // The ceiling 1 − c1 keeps the two covariance rates from summing above 1.
    const double c_mu = at_most_nan_to_ceiling(
        alpha * (1.0 / mu_eff + (mu_eff - 2.0)) / ((n + 2.0) * (n + 2.0) + mu_eff), 1.0 - c1);
    const double chi_n = (1.0 / (21.0 * n * n) + (1.0 - 1.0 / (4.0 * n))) * std::sqrt(n);
    // Slower learning allows more generations between decompositions; the added 1 keeps the
    // interval from being 0.
    const std::uint64_t eigen_interval = diagonal ? 1 : 1 + saturating_count(0.5 / ((c1 + c_mu) * n));
    const std::uint64_t history_length = 10 + saturating_count(std::ceil(n * 30.0 / lambda_f));

    return {lambda, std::move(weights), mu_eff, c_sigma, d_sigma, c_c, c1, c_mu, chi_n, eigen_interval, history_length};
}

}  // namespace quorlane::algorithm::cmaes
