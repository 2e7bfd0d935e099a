#pragma once
// The strategy parameters of one CMA-ES run, fixed by the number of coordinates n,
// the population size λ and whether only the diagonal of the covariance is adapted.

#include <cstdint>
#include <vector>

namespace quorlane::algorithm::cmaes {

struct CmaesParams {
    std::uint64_t lambda;
    std::vector<double> weights;  // μ = ⌊λ/2⌋ recombination weights, summing to 1, decreasing
    double mu_eff;                // the variance-effective selection mass 1 / Σ w²
    double c_sigma;               // learning rate of the conjugate path
    double d_sigma;               // damping of the step-size update
    double c_c;                   // learning rate of the covariance path
    double c1;                    // rank-one learning rate
    double c_mu;                  // rank-μ learning rate
    double chi_n;                 // the expected length of an n-dimensional standard normal vector
    std::uint64_t eigen_interval; // generations between decompositions
    std::uint64_t history_length; // generations the flat-value test looks back

    // n ≥ 1 and λ ≥ 2; the float-to-count conversions saturate.
    static CmaesParams create(std::uint64_t n, std::uint64_t lambda, bool diagonal);

    friend bool operator==(const CmaesParams&, const CmaesParams&) = default;

    template <class Archive>
    void fields(Archive& ar) {
        ar(lambda, weights, mu_eff, c_sigma, d_sigma, c_c, c1, c_mu, chi_n, eigen_interval, history_length);
    }
};

// A float converted to a count: truncated, NaN and negative values to 0, values at or
// above 2^64 to the largest count.
std::uint64_t saturating_count(double x);

}  // namespace quorlane::algorithm::cmaes
