/*
 * Turns Gaussian-process predictions into acquisition scores, higher being better, with gradients
 * on request. `Surrogate::acquisition` first sums the constraints' log-probabilities in
 * `log_feasibility`, then combines them with a term computed from the objective's mean and
 * deviation, which `pieces` reads from the model. Without an incumbent the feasibility sum is the
 * whole score. `condition` makes a new surrogate that treats pending points as observed, and
 * `transform_values` prepares raw values as model targets before any fit.
 */
#include "algorithm/bo/acquisition.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "float_text.hpp"
#include "math/portable.hpp"

namespace quorlane::algorithm::bo {
namespace {

// −1/√2, which turns z into the argument of erfc: Φ(z) = erfc(−z/√2) / 2.
constexpr double minus_root_half = -0.7071067811865476;
constexpr double inv_sqrt_2pi = 0.3989422804014327;
constexpr double sqrt_half_pi = 1.2533141373155003;
constexpr double log_sqrt_2pi = 0.9189385332046728;
constexpr double log_sqrt_half_pi = 0.22579135264472744;
// Keeps a deviation at 1e-6 or more, so that z = (best − mean) / σ has no zero divisor where the
// model is certain.
constexpr double variance_floor = 1e-12;

double normal_cdf(double z) { return 0.5 * math::erfc(minus_root_half * z); }
double normal_pdf(double z) { return math::exp(-0.5 * z * z) * inv_sqrt_2pi; }

// Φ(z) / h(z) with h(z) = φ(z) + zΦ(z), in the three regimes of the lower tail.
double ei_ratio(double z) {
    // Above −1 the direct formula loses little precision; at z = 0 it gives 0.5 / 0.39894 =
    // 1.2533. Further down, φ(z) and zΦ(z) nearly cancel.
    if (z > -1.0) {
        const double p = normal_cdf(z);
        return p / (z * p + math::exp(-0.5 * z * z) * inv_sqrt_2pi);
    }
    // Dividing numerator and denominator by φ(z) removes the exponential that would underflow: Φ/φ
    // is √(π/2)·erfcx(−z/√2), and h/φ is one minus −z times that, which expm1 yields without
    // subtracting close numbers.
    if (z > -64.0) {
        const double x = math::erfcx(minus_root_half * z);
        return (-sqrt_half_pi * x) / math::expm1(math::log(x * (-z)) + log_sqrt_half_pi);
    }
    // Far down, even that difference is too small to resolve, so a series in 1/z² takes over. At z
    // = −100 it gives about 100.02.
    const double f = 1.0 / (z * z);
    return (((42.0 * f - 6.0) * f + 2.0) * f + 1.0) * (-z);
}

// Mean and deviation of one model at x, with their gradients when `dm` is not empty.
struct Pieces {
    double mean;
    double deviation;
};

Pieces pieces(const model::GaussianProcess& model, std::span<const double> x, std::span<double> dm,
              std::span<double> ds) {
    // An empty `dm` asks for the prediction alone and leaves `ds` untouched.
    if (dm.empty()) {
        const model::Prediction p = model.posterior(x);
        return {p.mean, std::sqrt(std::max(p.variance, variance_floor))};
    }
    // `ds` comes back as the gradient of the variance and is turned into that of σ below by dσ =
    // dv / (2σ): with variance 0.04 and dv = 0.1, σ is 0.2 and dσ is 0.25.
    const model::Prediction p = model.posterior(x, dm, ds);
    const double sigma = std::sqrt(std::max(p.variance, variance_floor));
    // The floor is not differentiated.
    for (double& g : ds) g = p.variance >= variance_floor ? g / (2.0 * sigma) : 0.0;
    return {p.mean, sigma};
}

}  // namespace

// Only the two rules that read the parameter are checked; for the others any stored value passes.
Status Acquisition::check(const Acquisition& acquisition) {
    const char* name = nullptr;
    if (acquisition.kind == Kind::ProbabilityOfImprovement) name = "xi";
    if (acquisition.kind == Kind::UpperConfidenceBound) name = "beta";
    if (name == nullptr) return {};
    const double v = acquisition.parameter;
    if (!std::isfinite(v) || v < 0.0)
        return fail(Error::invalid_setting(
            "acquisition", fmt::format("{} must be finite and at least 0, got {}", name, float_display(v))));
    return {};
}

double Acquisition::log_h(double z) {
    if (z > -1.0)
        return math::log(normal_cdf(z) * z + math::exp(-0.5 * z * z) * inv_sqrt_2pi);
    // log φ(z), taken out as a plain term so that the result stays finite where φ(z) itself would
    // underflow to 0.
    const double a = -0.5 * z * z - log_sqrt_2pi;
    // Below −2^26 the ratio h/φ is 1/z² to double precision. The negated test also sends a NaN
    // this way, and it comes out as NaN.
    if (!(z > -67108864.0)) return a - 2.0 * math::log(-z);
    const double d = math::log(math::erfcx(minus_root_half * z) * (-z)) + log_sqrt_half_pi;
    // log(1 − e^d) with the switch at d = −ln 2: expm1 is accurate for d near 0, log1p for small
    // e^d. At z = −1, e^d is about 0.656 and the logarithm is that of 0.344.
    if (d > -0.6931471805599453) return a + math::log(-math::expm1(d));
    return a + math::log1p(-math::exp(d));
}

// The improvement is σ·h(z), so its log splits into two terms. As h' = Φ, both derivatives need
// only e = Φ/h. With best = mean and σ = 1 the result is −0.919, −1.253 and 1. The deviation must
// be above 0.
Acquisition::Terms Acquisition::log_expected_improvement(double mean, double deviation, double best) {
    const double z = (best - mean) / deviation;
    const double e = ei_ratio(z);
    return {log_h(z) + math::log(deviation), -e / deviation, (1.0 - z * e) / deviation};
}

double log_normal_cdf(double z) {
    // Below −1 the exponent −z²/2 is added after the logarithm instead of passing through exp: at
    // z = −40, exp(−800) is 0 in a double, while the result is about −804.6.
    if (z > -1.0) return math::log(normal_cdf(z));
    return math::log(0.5 * math::erfcx(minus_root_half * z)) - 0.5 * z * z;
}

// This is the derivative of `log_normal_cdf`. In the tail the exponentials of φ and Φ cancel,
// leaving erfcx alone, and the ratio grows roughly like −z.
double normal_ratio(double z) {
    if (z > -1.0) return normal_pdf(z) / normal_cdf(z);
    return 1.0 / (math::erfcx(minus_root_half * z) * sqrt_half_pi);
}

std::optional<std::vector<double>> transform_values(std::span<const double> values, bool log) {
    std::vector<double> valid;
    for (double v : values)
        if (std::isfinite(v)) valid.push_back(v);
    if (valid.empty()) return std::nullopt;
    const double lowest = *std::min_element(valid.begin(), valid.end());
    double shift = 1.0;
    if (log) {
        std::vector<double> gaps;
        gaps.reserve(valid.size());
        for (double v : valid) gaps.push_back(v - lowest);
        std::sort(gaps.begin(), gaps.end());
        // For the values 1, 2, 4, 8, 16 the gaps are 0, 1, 3, 7, 15; index 5 / 4 = 1 picks the
        // shift 1, and the targets become the logs of 1, 2, 4, 8, 16.
        shift = gaps[gaps.size() / 4];
        // The lowest value maps to log(shift), so the shift must be above 0. The quartile gap is 0
        // with fewer than four valid values or many ties at the minimum; the smallest positive gap
        // then serves, or 1 when the valid values are equal.
        if (!(shift > 0.0)) {
            shift = 1.0;
            for (double g : gaps)
                if (g > 0.0) {
                    shift = g;
                    break;
                }
        }
    }
    std::vector<double> out(values.size());
    double worst = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!std::isfinite(values[i])) continue;
        out[i] = log ? math::log(values[i] - lowest + shift) : values[i];
        worst = std::max(worst, out[i]);
    }
    // A second pass, because `worst` is known only once the valid values are transformed: without
    // `log`, 3, NaN, 5 becomes 3, 5, 5.
    for (std::size_t i = 0; i < values.size(); ++i)
        if (!std::isfinite(values[i])) out[i] = worst;
    return out;
}

double Surrogate::log_feasibility(std::span<const double> x, std::optional<std::span<double>> gradient) const {
    const std::size_t d = x.size();
    const bool want = gradient && d > 0;
    // The loop below adds to the gradient, so it must start from zero. With no constraints the sum
    // stays 0, a probability of 1.
    if (want) std::fill(gradient->begin(), gradient->end(), 0.0);
    std::vector<double> dm(want ? d : 0), ds(want ? d : 0);
    double sum = 0.0;
    const std::size_t count = std::min(constraints.size(), limits.size());
    for (std::size_t i = 0; i < count; ++i) {
        const Pieces p = pieces(constraints[i], x, dm, ds);
        const double j = (limits[i] - p.mean) / p.deviation;
        sum += log_normal_cdf(j);
        if (want) {
            const double r = normal_ratio(j);
            // Chain rule: d log Φ(J) = r·dJ, and J = (limit − mean) / σ changes with both the mean
            // and σ.
            for (std::size_t k = 0; k < d; ++k)
                (*gradient)[k] += r * (-dm[k] / p.deviation - j * ds[k] / p.deviation);
        }
    }
    return sum;
}

double Surrogate::acquisition(const Acquisition& acquisition, std::span<const double> x,
                              std::optional<std::span<double>> gradient) const {
    const std::size_t d = x.size();
    const bool want = gradient && d > 0;
    std::vector<double> feasible_gradient(want ? d : 0);
    const double s = log_feasibility(x, want ? std::optional<std::span<double>>(feasible_gradient) : std::nullopt);
    // With nothing to improve on, the search looks for a feasible point first, and the objective's
    // model is not consulted.
    if (!has_incumbent) {
        if (want) std::copy(feasible_gradient.begin(), feasible_gradient.end(), gradient->begin());
        return s;
    }
    std::vector<double> dm(want ? d : 0), ds(want ? d : 0);
    const Pieces p = pieces(objective, x, dm, ds);
    const double mu = p.mean, sigma = p.deviation, best = incumbent;
    double a = 0.0, da_dmu = 0.0, da_dsigma = 0.0;
    switch (acquisition.kind) {
    case Acquisition::Kind::ExpectedImprovement: {
        const double z = (best - mu) / sigma;
        const double cdf = normal_cdf(z), pdf = normal_pdf(z);
        a = sigma * (pdf + z * cdf);
        if (!(a >= 0.0)) a = 0.0;  // a NaN or a rounding below 0
        // In the derivatives of σ·h(z) the terms in z cancel, leaving −Φ for the mean and φ for
        // the deviation.
        da_dmu = -cdf;
        da_dsigma = pdf;
        break;
    }
    case Acquisition::Kind::LogExpectedImprovement: {
        const Acquisition::Terms t = Acquisition::log_expected_improvement(mu, sigma, best);
        a = t.value;
        da_dmu = t.d_mean;
        da_dsigma = t.d_deviation;
        break;
    }
    case Acquisition::Kind::ProbabilityOfImprovement: {
        // `mu` and `best` are in the model's scaled units, so xi is divided by the same scale: 0.2
        // with a scale of 4 asks for an improvement of 0.05.
        const double z = (best - mu - acquisition.parameter / objective.value_scale) / sigma;
        const double r = normal_ratio(z);
        a = log_normal_cdf(z);
        da_dmu = -r / sigma;
        da_dsigma = -z * r / sigma;
        break;
    }
    case Acquisition::Kind::UpperConfidenceBound: {
        // Lower is better, so the optimistic bound is taken on −mu: beta = 4 scores 2σ − mu.
        const double root = std::sqrt(acquisition.parameter);
        a = root * sigma - mu;
        da_dmu = -1.0;
        da_dsigma = root;
        break;
    }
    }
    // This rule alone yields a plain improvement, so feasibility multiplies it as exp(s) and the
    // gradient follows the product rule. The others add s, which for the log rules is the same
    // product in logarithms.
    if (acquisition.kind == Acquisition::Kind::ExpectedImprovement) {
        const double w = math::exp(s);
        if (want)
            for (std::size_t k = 0; k < d; ++k)
                (*gradient)[k] = w * (da_dmu * dm[k] + da_dsigma * ds[k]) + a * w * feasible_gradient[k];
        return a * w;
    }
    if (want)
        for (std::size_t k = 0; k < d; ++k)
            (*gradient)[k] = da_dmu * dm[k] + da_dsigma * ds[k] + feasible_gradient[k];
    return a + s;
}

std::optional<Surrogate> Surrogate::condition(const model::PendingObservations& pending) const {
    const std::size_t count = pending.values.size();
    Surrogate out;
    auto extended = objective.condition(pending.points, pending.values);
    if (!extended) return std::nullopt;
    out.objective = std::move(*extended);
    const std::size_t m = constraints.size();
    std::vector<double> column(count);
    for (std::size_t k = 0; k < m; ++k) {
        // `constraint_values` holds m values per pending point, row after row, while each model
        // takes one column.
        for (std::size_t i = 0; i < count; ++i) column[i] = pending.constraint_values[i * m + k];
        auto c = constraints[k].condition(pending.points, column);
        if (!c) return std::nullopt;
        out.constraints.push_back(std::move(*c));
    }
    out.limits = limits;
    out.has_incumbent = has_incumbent;
    out.incumbent = incumbent;
    // Pending points compete for the incumbent as if evaluated, with values in the same units as
    // `incumbent`. The negated comparison makes a NaN constraint infeasible.
    for (std::size_t i = 0; i < count; ++i) {
        bool feasible = true;
        for (std::size_t k = 0; k < m && k < limits.size(); ++k)
            if (!(pending.constraint_values[i * m + k] <= limits[k])) feasible = false;
        if (!feasible) continue;
        if (!out.has_incumbent || pending.values[i] < out.incumbent) {
            out.has_incumbent = true;
            out.incumbent = pending.values[i];
        }
    }
    return out;
}

}  // namespace quorlane::algorithm::bo
