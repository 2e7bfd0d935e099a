// The user-facing side of the Gaussian-process model: settings texts and checks, the
// model of given hyperparameters, predictions and hyperparameters in the user's units.

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "float_text.hpp"
#include "internal_failure.hpp"
#include "math/portable.hpp"
#include "model/gp.hpp"

namespace quorlane::model {
namespace {

// Shared by the checks on settings and hyperparameters; false for NaN as well as for both
// infinities.
bool finite(double x) { return std::isfinite(x); }

// Goes through internal_failure rather than a returned Status, because a wrong length here is a
// caller's mistake and not a bad setting. The message carries only the expected count.
void check_genes(std::size_t given, std::size_t genes) {
    if (given != genes) internal_failure(fmt::format("a Gaussian process of {} genes", genes));
}

}  // namespace

Status NoiseConfig::check(const NoiseConfig& noise) {
    // NaN fails every comparison, so neither branch lets it through. A learned minimum of exactly
    // 0 or 1 is refused, while a fixed variance of 0 is accepted.
    const bool ok = noise.is_learned() ? (noise.value > 0.0 && noise.value < 1.0)
                                       : (finite(noise.value) && noise.value >= 0.0);
    if (ok) return {};
    return fail(Error::invalid_setting(
        "noise", fmt::format("a learned noise's least variance must be between 0 and 1 (exclusive), and a fixed one "
                             "finite and at least 0; got {}",
                             noise.text())));
}

std::string NoiseConfig::text() const {
    // Doubled braces are fmt's escape for literal ones; this text also ends up in the error
    // message of check.
    if (is_learned()) return fmt::format("Learned {{ min: {} }}", float_debug(value));
    return fmt::format("Fixed({})", float_debug(value));
}

std::string Hyperparameters::text() const {
    std::string scales;
    for (std::size_t i = 0; i < length_scales.size(); ++i) {
        if (i > 0) scales += ", ";
        scales += float_debug(length_scales[i]);
    }
    return fmt::format("Hyperparameters {{ mean: {}, length_scales: [{}], signal_variance: {}, noise_variance: {} }}",
                       float_debug(mean), scales, float_debug(signal_variance), float_debug(noise_variance));
}

Result<GaussianProcess> GaussianProcess::set_hyperparameters(const Hyperparameters& given, Kernel kernel,
                                                             UnitCube cube, std::vector<double> unit_points,
                                                             std::span<const double> values) {
    const std::size_t genes = cube.genes(), d = cube.dimension(), n = values.size();
    if (given.length_scales.size() != genes)
        return fail(Error::invalid_setting("hyperparameters", fmt::format("expected a length scale per gene, {}, got {}",
                                                                          genes, given.length_scales.size())));
    // Written as positive conditions so that a NaN makes them false and is refused.
    bool ok = given.signal_variance > 0.0 && finite(given.signal_variance) && given.noise_variance >= 0.0 &&
              finite(given.noise_variance) && finite(given.mean);
    // Only varying genes are checked. A gene with equal bounds may carry any length scale,
    // including the infinity that hyperparameters() reports for it, so that output can be passed
    // back in.
    for (std::size_t gene : cube.varying) {
        const double l = given.length_scales[gene];
        ok = ok && l > 0.0 && finite(l);
    }
    if (!ok)
        return fail(Error::invalid_setting(
            "hyperparameters", fmt::format("length scales and the signal variance must be positive and finite, the "
                                           "noise variance finite and at least 0, and the mean finite; got {}",
                                           given.text())));
    Standardised standardised = standardise(values);
    // Copied out because standardised is moved away at the end. It is 1 for constant values, which
    // keeps the divisions below defined.
    const double scale = standardised.scale;
    std::vector<double> length_scales(d);
    // Length scales shrink with the axis: 2 on a gene of width 10 becomes 0.2 in the unit cube.
    for (std::size_t k = 0; k < d; ++k) length_scales[k] = given.length_scales[cube.varying[k]] / cube.widths[k];
    // Variances go with the square of the scale: with scale 2, a variance of 8 becomes 2.
    const double signal_variance = given.signal_variance / (scale * scale);
    const double noise_variance = given.noise_variance / (scale * scale);
    ModelWorkspace workspace = ModelWorkspace::create(n);
    // Holds spans into unit_points and standardised.values, so neither vector may be moved or
    // resized until the likelihood is computed.
    const ModelData data{unit_points, standardised.values, n, d, kernel};
    const Factored f = factor(data, length_scales, signal_variance, noise_variance, workspace);
    if (!f.ok)
        return fail(Error::invalid_setting(
            "hyperparameters",
            fmt::format("the kernel matrix doesn't factor with these hyperparameters: {}", given.text())));
    // Reads the factor left in the workspace, so it must follow a successful factor call. Passing
    // a mean keeps the given one instead of the least-squares estimate: 7 with values of mean 5
    // and scale 2 becomes 1.
    const MeanAndLikelihood fit =
        log_marginal_likelihood_of(data, workspace, (given.mean - standardised.mean) / scale);
    // Same order as from_log reads for a fixed noise: d log length scales, then the log signal
    // variance. The noise gets no entry; it may be 0, which has no finite logarithm.
    std::vector<double> theta;
    theta.reserve(d + 1);
    for (double l : length_scales) theta.push_back(math::log(l));
    theta.push_back(math::log(signal_variance));
    return assemble(std::move(cube), std::move(unit_points), std::move(standardised), std::move(length_scales),
                    std::move(theta), workspace, n, fit, signal_variance, noise_variance, f.jitter, kernel);
}

// The variance is the latent one, without observation noise. Coordinates are not clamped, so a
// point outside the bounds is extrapolated.
Prediction GaussianProcess::predict(std::span<const double> point) const {
    check_genes(point.size(), genes());
    std::vector<double> z(cube.dimension());
    cube.to_unit(point, z);
    const Prediction p = posterior(z);
    // With value mean 5 and scale 2, a standardised mean of 1.5 and variance of 0.25 become 8 and
    // 1.
    return {value_mean + p.mean * value_scale, p.variance * (value_scale * value_scale)};
}

Prediction GaussianProcess::predict_with_gradient(std::span<const double> point, std::span<double> mean_gradient,
                                                  std::span<double> variance_gradient) const {
    const std::size_t g = genes(), d = cube.dimension();
    check_genes(point.size(), g);
    check_genes(mean_gradient.size(), g);
    check_genes(variance_gradient.size(), g);
    // The posterior writes one gradient entry per varying gene, whereas the caller's spans have
    // one per gene, hence the separate buffers.
    std::vector<double> z(d), unit_mean(d), unit_variance(d);
    cube.to_unit(point, z);
    const Prediction p = posterior(z, std::span<double>(unit_mean), std::span<double>(unit_variance));
    // The loop below writes varying genes only; the others must read 0 whatever the caller's
    // buffers held.
    std::fill(mean_gradient.begin(), mean_gradient.end(), 0.0);
    std::fill(variance_gradient.begin(), variance_gradient.end(), 0.0);
    const double scale2 = value_scale * value_scale;
    for (std::size_t k = 0; k < d; ++k) {
        // Chain rule: a unit coordinate changes by 1/width per unit of the gene. A unit gradient
        // of 3 with scale 2 and width 10 gives 0.6 for the mean and 1.2 for the variance.
        mean_gradient[cube.varying[k]] = unit_mean[k] * value_scale / cube.widths[k];
        variance_gradient[cube.varying[k]] = scale2 * unit_variance[k] / cube.widths[k];
    }
    return {p.mean * value_scale + value_mean, p.variance * scale2};
}

// Undoes the conversions of set_hyperparameters, up to rounding.
Hyperparameters GaussianProcess::hyperparameters() const {
    Hyperparameters h;
    // Genes that don't vary keep infinity, meaning no influence on the kernel.
    h.length_scales.assign(genes(), std::numeric_limits<double>::infinity());
    for (std::size_t k = 0; k < cube.dimension(); ++k) h.length_scales[cube.varying[k]] = length_scales[k] * cube.widths[k];
    h.mean = value_scale * mean + value_mean;
    h.signal_variance = value_scale * value_scale * signal_variance;
    h.noise_variance = value_scale * value_scale * noise_variance;
    return h;
}

}  // namespace quorlane::model
