/*
 * Fits a Gaussian process to points in the unit cube by maximising the log marginal likelihood
 * over log hyperparameters. The entry for raw points validates them, maps them to unit
 * coordinates, then either applies given hyperparameters or runs the fit. The fit standardises the
 * values, runs one L-BFGS-B search per start on the worker pool, picks the best result and factors
 * the kernel matrix once more to assemble the model. Hyperparameter vectors keep one order
 * throughout: log length scales, log signal variance and, if the noise is learned, log noise
 * variance.
 */
#include "algorithm/bo/gp_fit.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

#include <fmt/format.h>

#include "algorithm/lbfgsb/lbfgsb.hpp"
#include "float_text.hpp"
#include "genome/real.hpp"
#include "math/portable.hpp"
#include "pool.hpp"
#include "rng/stream_rng.hpp"
#include "settings.hpp"

namespace quorlane::algorithm::bo {
namespace {

using model::GaussianProcess;
using model::ModelData;
using model::ModelWorkspace;

// ln 0.01 … ln 100 for a unit length scale, ln 0.001 … ln 1000 for the signal variance.
constexpr Bound log_length_scale_bound{-4.605170185988091, 4.605170185988092};
constexpr Bound log_signal_variance_bound{-6.907755278982137, 6.907755278982137};
// ln 0.5, the log length scale of a cold start: half the side of the unit cube.
constexpr double log_half = -0.6931471805599453;

// What one search leaves behind. A lower value is a better fit, because the sign is flipped for
// the minimiser.
struct StartResult {
    std::vector<double> theta;
    double value;  // the negated log marginal likelihood
};

// One inner L-BFGS-B from `start`, at most 200 evaluations: the best point with a
// finite value, or nothing.
std::optional<StartResult> maximise_likelihood(const Real& space, std::vector<double> start, const ModelData& data,
                                               const model::NoiseConfig& noise, ModelWorkspace& workspace) {
    lbfgsb::LbfgsbSettings settings{.seed = 0, .gradients = Gradients::Supplied{}, .real = space};
    settings.initial_genome = std::move(start);
    auto made = lbfgsb::Lbfgsb::create(std::move(settings));
    if (!made) return std::nullopt;
    // The optimiser minimises, so both the likelihood and its gradient change sign; flipping only
    // one would send the search uphill. A likelihood that isn't finite is reported as NaN.
    const auto best = lbfgsb::minimize_directly(*made, [&](std::span<const double> theta, std::span<double> gradient) {
        const double lml = GaussianProcess::log_marginal_likelihood_gradient(data, theta, noise, workspace, gradient);
        for (double& g : gradient) g = -g;
        return std::isfinite(lml) ? -lml : std::numeric_limits<double>::quiet_NaN();
    });
    if (!best || !best->fitness || !std::isfinite(best->fitness->value)) return std::nullopt;
    return StartResult{best->genome, best->fitness->value};
}

Error points_error(std::string reason) { return Error::invalid_setting("points", std::move(reason)); }
Error values_error(std::string reason) { return Error::invalid_setting("values", std::move(reason)); }

}  // namespace

// The doubled braces print as single ones, so an empty point reads Reals { genes: [] }.
std::string reals_text(std::span<const double> genes) {
    std::string list;
    for (std::size_t i = 0; i < genes.size(); ++i) {
        if (i > 0) list += ", ";
        list += float_debug(genes[i]);
    }
    return fmt::format("Reals {{ genes: [{}] }}", list);
}

// Values past the end of the bounds pass through unchanged, and so does a NaN, for which both
// comparisons are false.
std::vector<double> clamp_into_bounds(std::span<const double> values, std::span<const Bound> bounds) {
    std::vector<double> out(values.begin(), values.end());
    for (std::size_t i = 0; i < out.size() && i < bounds.size(); ++i) {
        if (out[i] < bounds[i].low) out[i] = bounds[i].low;
        else if (out[i] > bounds[i].high) out[i] = bounds[i].high;
    }
    return out;
}

std::vector<Bound> log_hyperparameter_bounds(std::size_t d, const model::NoiseConfig& noise) {
    std::vector<Bound> bounds(d, log_length_scale_bound);
    bounds.push_back(log_signal_variance_bound);
    // The noise setting is the lower limit of a learned noise variance and 1 the upper: a setting
    // of 1e-6 gives ln 1e-6 to 0.
    if (noise.is_learned()) bounds.push_back({math::log(noise.value), 0.0});
    return bounds;
}

// The unit points must hold one row of d coordinates per value, row after row. Zero starts count
// as one.
Result<GaussianProcess> fit(const FitSettings& settings, model::UnitCube cube, std::vector<double> unit_points,
                            std::span<const double> values, std::optional<std::span<const double>> warm_start) {
    const std::size_t n = values.size(), d = cube.dimension();
    model::Standardised standardised = model::standardise(values);
    const ModelData data{unit_points, standardised.values, n, d, settings.kernel};
    const std::vector<Bound> bounds = log_hyperparameter_bounds(d, settings.noise);
    std::vector<double> start0;
    // A warm start of another length is ignored, as when it has no entry for a noise that is now
    // learned. One that fits is clamped, so that the search begins inside its bounds.
    if (warm_start && warm_start->size() == bounds.size()) {
        start0 = clamp_into_bounds(*warm_start, bounds);
    } else {
        start0.assign(d, log_half);
        start0.push_back(0.0);
        // The noise starts at 1e-4 or higher: a setting of 1e-6 starts at ln 1e-4, about -9.21,
        // while its lower bound stays at ln 1e-6, about -13.82.
        if (settings.noise.is_learned()) start0.push_back(math::log(std::max(settings.noise.value, 1e-4)));
    }
    // The starting vector remains the answer if the search space can't be created or no start
    // yields a finite likelihood.
    std::vector<double> theta = start0;
    if (auto space = Real::create(bounds)) {
        const StreamRng stream = StreamRng::seed_from_u64(settings.seed);
        const std::size_t starts = settings.starts > 1 ? static_cast<std::size_t>(settings.starts) : 1;
        std::vector<std::optional<StartResult>> results(starts);
        // Each start writes only its own slot, has its own workspace and draws from the child
        // stream of its index, so the result doesn't depend on which thread runs it. Start 0 draws
        // nothing.
        pool::parallel_for(starts, [&](std::size_t j) {
            std::vector<double> start;
            if (j == 0) {
                start = start0;
            } else {
                StreamRng child = stream.child_stream(j);
                start = Real::sample_point(bounds, child);
            }
            ModelWorkspace workspace = ModelWorkspace::create(n);
            results[j] = maximise_likelihood(*space, std::move(start), data, settings.noise, workspace);
        });
        // The highest likelihood; a tie keeps the lower start.
        const StartResult* best = nullptr;
        // Likelihoods of -12.5 and -10 are stored as 12.5 and 10, so the second wins.
        for (const auto& result : results)
            if (result && (best == nullptr || result->value < best->value)) best = &*result;
        if (best != nullptr) theta = best->theta;
    }
    model::Hyperparameters::FromLog h = model::Hyperparameters::from_log(theta, d, settings.noise);
    ModelWorkspace workspace = ModelWorkspace::create(n);
    // The likelihood and the assembly below read this workspace, so the factorisation has to come
    // first and succeed.
    const model::Factored f =
        GaussianProcess::factor(data, h.length_scales, h.signal_variance, h.noise_variance, workspace);
    if (!f.ok)
        return fail(values_error("the kernel matrix of the points doesn't factor, even with a jitter of its diagonal's "
                                 "scale"));
    const model::MeanAndLikelihood lml = GaussianProcess::log_marginal_likelihood_of(data, workspace, std::nullopt);
    return GaussianProcess::assemble(std::move(cube), std::move(unit_points), std::move(standardised),
                                     std::move(h.length_scales), std::move(theta), workspace, n, lml,
                                     h.signal_variance, h.noise_variance, f.jitter, settings.kernel);
}

Result<GaussianProcess> create_model(const ModelDescription& description, std::span<const std::vector<double>> points,
                                     std::span<const double> values) {
    const std::size_t genes = description.bounds.size();
    if (points.empty()) return fail(points_error("a Gaussian process needs at least 1 point"));
    if (values.size() != points.size())
        return fail(values_error(fmt::format("expected a value per point, {}, got {}", points.size(), values.size())));
    for (std::size_t i = 0; i < points.size(); ++i) {
        const std::vector<double>& point = points[i];
        bool ok = point.size() == genes;
        for (double x : point) ok = ok && std::isfinite(x);
        if (!ok)
            return fail(points_error(
                fmt::format("point {} must have {} finite genes, got {}", i, genes, reals_text(point))));
    }
    for (std::size_t i = 0; i < values.size(); ++i)
        if (!std::isfinite(values[i]))
            return fail(values_error(fmt::format("value {} isn't finite: {}", i, float_debug(values[i]))));
    if (Status ok = settings::check_at_least_1_got_0("starts", description.starts); !ok)
        return fail(std::move(ok).error());
    if (auto ok = model::NoiseConfig::check(description.noise); !ok) return fail(ok.error());
    model::UnitCube cube = model::UnitCube::create(description.bounds);
    const std::size_t n = points.size(), d = cube.dimension();
    // Guards the product n * d against wrapping round to a small size. With no searched gene d is
    // 0, and the first test avoids dividing by it.
    if (d != 0 && n > std::vector<double>().max_size() / d) throw std::bad_alloc();
    std::vector<double> unit_points(n * d);
    // Point i fills the d entries from i * d: with d = 3, point 2 takes entries 6 to 8.
    for (std::size_t i = 0; i < n; ++i)
        cube.to_unit(points[i], std::span<double>(unit_points).subspan(i * d, d));
    // Given hyperparameters skip the search, so the seed and the number of starts have no effect
    // on the model, though the starts were still checked above.
    if (description.hyperparameters)
        return GaussianProcess::set_hyperparameters(*description.hyperparameters, description.kernel, std::move(cube),
                                                    std::move(unit_points), values);
    const FitSettings settings{description.noise, description.starts, description.seed, description.kernel};
    return fit(settings, std::move(cube), std::move(unit_points), values, std::nullopt);
}

}  // namespace quorlane::algorithm::bo
