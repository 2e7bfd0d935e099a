#pragma once
// The acquisition functions of Bayesian optimisation and the models behind one ask.
// Everything is in model units, where lower is better: expected improvement (and its
// logarithm, stable far below the incumbent), the probability of improvement, the upper
// confidence bound, each weighted by the probability of feasibility of the inequality
// constraints, with analytic gradients in the unit cube.
//
// Ament et al., "Unexpected Improvements to Expected Improvement for Bayesian
// Optimization", NeurIPS 2023 (the log-EI regimes).

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "error.hpp"
#include "model/gp.hpp"

namespace quorlane::algorithm::bo {

struct Acquisition {
    enum class Kind : std::uint8_t {
        ExpectedImprovement = 0,
        LogExpectedImprovement = 1,
        ProbabilityOfImprovement = 2,
        UpperConfidenceBound = 3,
    };
    Kind kind = Kind::LogExpectedImprovement;
    double parameter = 0.0;  // xi or beta; unused by the first two

    // The parameter is kept only for the two rules that read it.
    template <class Archive>
    void fields(Archive& ar) {
        ar(kind);
        if (kind == Kind::ProbabilityOfImprovement || kind == Kind::UpperConfidenceBound) ar(parameter);
    }

    // InvalidSetting "acquisition" when xi or beta is not finite or below 0.
    static Status check(const Acquisition& acquisition);
    // log(φ(z) + zΦ(z)), finite for every z below the incumbent.
    static double log_h(double z);

    struct Terms {
        double value;
        double d_mean;
        double d_deviation;
    };
    static Terms log_expected_improvement(double mean, double deviation, double best);

    friend bool operator==(const Acquisition&, const Acquisition&) = default;
};
constexpr Acquisition::Kind saved_last(Acquisition::Kind) { return Acquisition::Kind::UpperConfidenceBound; }

// log Φ(z) and φ(z)/Φ(z), accurate in the lower tail.
double log_normal_cdf(double z);
double normal_ratio(double z);

// The targets of a model: non-finite values are invalid and take the largest valid
// target; with `log`, log(v − min + c) with c the lower-quartile gap. Nothing when no
// value is valid.
std::optional<std::vector<double>> transform_values(std::span<const double> values, bool log);

// The models of one ask.
struct Surrogate {
    bool has_incumbent = false;
    double incumbent = 0.0;
    model::GaussianProcess objective;
    std::vector<model::GaussianProcess> constraints;
    std::vector<double> limits;

    // The acquisition at unit point x; the gradient is written when given.
    double acquisition(const Acquisition& acquisition, std::span<const double> x,
                       std::optional<std::span<double>> gradient = std::nullopt) const;
    // The sum of the constraints' log Φ(J_i), with its gradient when given.
    double log_feasibility(std::span<const double> x, std::optional<std::span<double>> gradient = std::nullopt) const;
    // Every model extended by the pending fantasies; nothing when one cannot take them.
    std::optional<Surrogate> condition(const model::PendingObservations& pending) const;
};

}  // namespace quorlane::algorithm::bo
