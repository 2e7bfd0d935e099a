/*
 * Fits and evaluates Gaussian processes with a constant mean on points scaled to the unit cube.
 * factor writes the covariance and its Cholesky factor into a workspace;
 * log_marginal_likelihood_of then needs that factor and leaves the weights alpha beside it, and
 * the gradient reads both. assemble moves factor and alpha out of the workspace into a model,
 * whose posterior answers from them without factoring again. condition runs the same sequence over
 * old and pending points with the hyperparameters held. Values inside a model are standardised,
 * and points are flat arrays of d coordinates per row.
 */
#include "model/gp.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "internal_failure.hpp"
#include "linalg/cholesky.hpp"
#include "linalg/triangular.hpp"
#include "math/portable.hpp"

namespace quorlane::model {
namespace {

constexpr double ln_two_pi = 1.8378770664093453;
// −5/6: the derivative of the Matérn 5/2 shape with respect to r², over (1 + s)·e^−s.
constexpr double matern_slope = -0.8333333333333334;

// r² between unit points a and b under the length scales.
double squared_distance(const double* a, const double* b, std::span<const double> length_scales) {
    // Both points must hold as many coordinates as there are length scales. A difference of 0.25
    // under a length scale of 0.5 adds 0.25 to the sum.
    double r2 = 0.0;
    for (std::size_t k = 0; k < length_scales.size(); ++k) {
        const double t = (a[k] - b[k]) / length_scales[k];
        r2 += t * t;
    }
    return r2;
}

// The kernel's shape g(r²) (the kernel over σ²) and its derivative with respect to r².
struct Shape {
    double value;
    double slope;
};

// At r2 = 0 the value is 1 for both kernels, which lets factor write the diagonal directly. The
// Matérn slope has its factor s cancelled analytically, so coincident points need no division by
// zero. For r2 = 0.2, s is 1 and the value is (7/3)/e, about 0.858.
Shape shape(Kernel kernel, double r2) {
    if (kernel == Kernel::SquaredExponential) {
        const double g = math::exp(-r2 / 2.0);
        return {g, -g / 2.0};
    }
    const double s = std::sqrt(5.0 * r2);
    const double e = math::exp(-s);
    return {(1.0 + s + s * s / 3.0) * e, matern_slope * (1.0 + s) * e};
}

}  // namespace

// Every kernel but SquaredExponential counts as Matérn 5/2, here and in shape, so a new enumerator
// needs a branch in both. The string is a literal and must not be freed.
const char* kernel_name(Kernel kernel) {
    return kernel == Kernel::SquaredExponential ? "squared_exponential" : "matern52";
}

std::size_t square_size(std::size_t n) {
    // Dividing instead of multiplying keeps the test itself from overflowing; n = 0 skips the
    // division and gives 0.
    if (n != 0 && n > std::vector<double>().max_size() / n) throw std::bad_alloc();
    return n * n;
}

// Sizes are exact because factor demands matrices of n * n entries. The inverse and per-gene
// buffers are left alone, since only the gradient uses them and it sizes them itself.
ModelWorkspace ModelWorkspace::create(std::size_t n) {
    const std::size_t nn = square_size(n);
    ModelWorkspace w;
    w.kernel.assign(nn, 0.0);
    w.factor.assign(nn, 0.0);
    w.second.assign(n, 0.0);
    w.alpha.assign(n, 0.0);
    return w;
}

// Uses the population variance, with divisor n. Values 1 and 5 give mean 3, variance 4 and scale
// 2, hence -1 and 1. An empty input gives a NaN mean, scale 1 and no values.
Standardised standardise(std::span<const double> values) {
    const std::size_t n = values.size();
    double sum = 0.0;
    for (double v : values) sum += v;
    const double mean = sum / static_cast<double>(n);
    double squares = 0.0;
    for (double v : values) squares += (v - mean) * (v - mean);
    const double variance = squares / static_cast<double>(n);
    const double root = std::sqrt(variance);
    // Constant values have variance 0, and very large ones can overflow it; scale 1 then avoids
    // dividing by zero or infinity.
    const double scale = (variance > 0.0 && std::isfinite(root)) ? root : 1.0;
    Standardised out{mean, scale, {}};
    out.values.reserve(n);
    for (double v : values) out.values.push_back((v - mean) / scale);
    return out;
}

// Rows are found by stride, so every call must pass the same number of coordinates and the same
// number of constraints.
void PendingObservations::push(std::span<const double> point, double value, std::span<const double> constraints) {
    points.insert(points.end(), point.begin(), point.end());
    values.push_back(value);
    constraint_values.insert(constraint_values.end(), constraints.begin(), constraints.end());
}

// ---- Unit cube ----------------------------------------------------------------------------

UnitCube UnitCube::create(std::span<const Bound> bounds) {
    // varying, lowers, uppers and widths run in parallel over the varying genes, while all_lowers
    // covers every gene. Bounds [0, 10], [3, 3], [-1, 1] give varying = {0, 2}, widths = {10, 2}
    // and all_lowers = {0, 3, -1}.
    UnitCube cube;
    cube.all_lowers.reserve(bounds.size());
    for (std::size_t i = 0; i < bounds.size(); ++i) {
        const Bound& b = bounds[i];
        cube.all_lowers.push_back(b.low);
        // A NaN bound compares false: such a gene does not vary.
        if (b.high > b.low) {
            cube.varying.push_back(i);
            cube.lowers.push_back(b.low);
            cube.uppers.push_back(b.high);
            cube.widths.push_back(b.high - b.low);
        }
    }
    return cube;
}

// Integer bounds follow the real path after conversion, so a gene with equal bounds drops out here
// too.
UnitCube UnitCube::create(std::span<const IntegerBound> bounds) {
    std::vector<Bound> real;
    real.reserve(bounds.size());
    for (const IntegerBound& b : bounds) real.push_back({static_cast<double>(b.low), static_cast<double>(b.high)});
    return create(real);
}

void UnitCube::to_unit(std::span<const double> x, std::span<double> out) const {
    // varying is ascending, so its last index is the largest one read from x, and checking that
    // one covers the rest.
    QUORLANE_ENSURE(out.size() >= varying.size() && (varying.empty() || x.size() > varying.back()),
                    "UnitCube::to_unit: a point or an output too short for the cube");
    // Genes that do not vary are skipped, so out is indexed by k and x by gene. Nothing is
    // clamped: an x outside its bounds lands outside [0, 1].
    for (std::size_t k = 0; k < varying.size(); ++k) out[k] = (x[varying[k]] - lowers[k]) / widths[k];
}

// NaN passes through. The ends return the stored bounds themselves, because lower + 1 * width may
// round to something other than the upper bound; the last line clamps the same rounding for u
// inside the interval.
double UnitCube::coordinate_from_unit(std::size_t k, double u) const {
    if (u != u) return u;
    if (u >= 1.0) return uppers[k];
    if (u <= 0.0) return lowers[k];
    const double x = lowers[k] + u * widths[k];
    return x < lowers[k] ? lowers[k] : (x > uppers[k] ? uppers[k] : x);
}

std::vector<double> UnitCube::from_unit(std::span<const double> u) const {
    QUORLANE_ENSURE(u.size() >= varying.size(), "UnitCube::from_unit: fewer unit coordinates than varying genes");
    // Starting from all the lower bounds gives the genes that do not vary their value; the loop
    // then overwrites the others.
    std::vector<double> point = all_lowers;
    for (std::size_t k = 0; k < varying.size(); ++k) point[varying[k]] = coordinate_from_unit(k, u[k]);
    return point;
}

// ---- Factorisation and likelihood ----------------------------------------------------------

Factored GaussianProcess::factor(const ModelData& data, std::span<const double> length_scales,
                                 double signal_variance, double noise_variance, ModelWorkspace& workspace) {
    const std::size_t n = data.n, d = data.d;
    QUORLANE_ENSURE(length_scales.size() == d && data.points.size() == n * d && workspace.kernel.size() == n * n &&
                        workspace.factor.size() == n * n,
                    "GaussianProcess::factor: data, length scales and workspace disagree in size");
    // Only the lower triangle and the diagonal are written. Entries above the diagonal keep
    // whatever the workspace held before, so nothing may read them as covariances.
    std::vector<double>& k = workspace.kernel;
    for (std::size_t i = 0; i < n; ++i) {
        const double* xi = data.points.data() + i * d;
        for (std::size_t j = 0; j < i; ++j) {
            const double r2 = squared_distance(xi, data.points.data() + j * d, length_scales);
            k[i * n + j] = signal_variance * shape(data.kernel, r2).value;
        }
    }
    // The kernel's shape is 1 at distance zero, so each diagonal entry is the signal variance plus
    // the noise.
    const double c = signal_variance + noise_variance;
    for (std::size_t i = 0; i < n; ++i) k[i * n + i] = c;
    // Written as a negated conjunction so that a NaN variance fails as well as a zero, negative or
    // infinite one.
    if (!(c > 0.0 && c < std::numeric_limits<double>::infinity())) return {false, 0.0};
    const std::optional<double> jitter = linalg::cholesky_jittered(workspace.kernel, workspace.factor, n, c);
    // On failure the second field holds c, not a jitter; it has meaning as a jitter only when ok
    // is true.
    if (!jitter) return {false, c};
    return {true, *jitter};
}

// Needs a successful factor call on the same data and workspace just before. On return
// workspace.alpha holds K⁻¹(y − m), which the gradient and the posterior use.
MeanAndLikelihood GaussianProcess::log_marginal_likelihood_of(const ModelData& data, ModelWorkspace& workspace,
                                                              std::optional<double> given_mean) {
    const std::size_t n = data.n;
    const std::span<const double> l = workspace.factor;
    std::vector<double>& a = workspace.alpha;
    std::vector<double>& b = workspace.second;
    // Solving with the factor and then with its transpose turns y into K⁻¹y in place.
    std::copy(data.values.begin(), data.values.end(), a.begin());
    linalg::solve_lower(l, n, a);
    linalg::solve_lower_transposed(l, n, a);
    double m;
    if (given_mean) {
        m = *given_mean;
        std::fill(b.begin(), b.end(), m);
        linalg::solve_lower(l, n, b);
        linalg::solve_lower_transposed(l, n, b);
    } else {
        // Without a given mean, the m that maximises the likelihood is 1ᵀK⁻¹y / 1ᵀK⁻¹1. With K the
        // identity and values 1 and 3, the sums are 4 and 2, so m = 2, the plain average.
        std::fill(b.begin(), b.end(), 1.0);
        linalg::solve_lower(l, n, b);
        linalg::solve_lower_transposed(l, n, b);
        double sum_a = 0.0, sum_b = 0.0;
        for (std::size_t i = 0; i < n; ++i) sum_a += a[i];
        for (std::size_t i = 0; i < n; ++i) sum_b += b[i];
        m = sum_a / sum_b;
        // Scaling K⁻¹1 by m gives the same vector the other branch solves for, without a second
        // pair of solves.
        for (double& v : b) v = m * v;
    }
    for (std::size_t i = 0; i < n; ++i) a[i] = a[i] - b[i];
    double fit = 0.0, log_det = 0.0;
    for (std::size_t i = 0; i < n; ++i) fit += (data.values[i] - m) * a[i];
    // The sum of the logs of the factor's diagonal is already half of log det K, so it enters
    // below without a factor ½.
    for (std::size_t i = 0; i < n; ++i) log_det += math::log(l[i * n + i]);
    const double lml = (static_cast<double>(n) * -0.5) * ln_two_pi + (-0.5 * fit - log_det);
    return {m, lml};
}

Hyperparameters::FromLog Hyperparameters::from_log(std::span<const double> theta, std::size_t d,
                                                   const NoiseConfig& noise) {
    // theta holds d log length scales, then the log signal variance, then the log noise variance
    // if it is learned: d = 3 needs 5 entries with learned noise and 4 without. Exponentiating
    // keeps the scales from going negative.
    const std::size_t needed = d + (noise.is_learned() ? 2 : 1);
    QUORLANE_ENSURE(theta.size() >= needed, "Hyperparameters::from_log: too few log hyperparameters");
    FromLog out;
    out.length_scales.reserve(d);
    for (std::size_t k = 0; k < d; ++k) out.length_scales.push_back(math::exp(theta[k]));
    out.signal_variance = math::exp(theta[d]);
    // A fixed noise is taken as it stands, not as a logarithm.
    out.noise_variance = noise.is_learned() ? math::exp(theta[d + 1]) : noise.value;
    return out;
}

double GaussianProcess::log_marginal_likelihood_gradient(const ModelData& data, std::span<const double> theta,
                                                         const NoiseConfig& noise, ModelWorkspace& workspace,
                                                         std::optional<std::span<double>> gradient) {
    const std::size_t n = data.n, d = data.d;
    const Hyperparameters::FromLog h = Hyperparameters::from_log(theta, d, noise);
    // A failed factorisation returns NaN before the gradient output is touched, so callers must
    // test the value before reading the gradient.
    if (!factor(data, h.length_scales, h.signal_variance, h.noise_variance, workspace).ok)
        return std::numeric_limits<double>::quiet_NaN();
    // The mean is the maximising one, where the likelihood is flat in m, so the gradient below
    // needs no term for how m moves with theta.
    const double lml = log_marginal_likelihood_of(data, workspace, std::nullopt).log_marginal_likelihood;
    if (!gradient) return lml;
    std::span<double> g = *gradient;
    QUORLANE_ENSURE(g.size() >= d + (noise.is_learned() ? 2 : 1),
                    "GaussianProcess::log_marginal_likelihood_gradient: gradient output too short");
    // W = K⁻¹ from the factor: the identity solved in place.
    std::vector<double>& w = workspace.inverse;
    // assign also wipes what an earlier call left, since the solve works in place and must start
    // from the identity.
    w.assign(square_size(n), 0.0);
    for (std::size_t i = 0; i < n; ++i) w[i * n + i] = 1.0;
    linalg::solve_lower_many(workspace.factor, n, w, n);
    std::fill(g.begin(), g.end(), 0.0);
    std::vector<double>& dk = workspace.per_gene;
    dk.assign(d, 0.0);
    const std::vector<double>& alpha = workspace.alpha;
    const double s2 = h.signal_variance;
    // ½·tr((ααᵀ − K⁻¹)·∂K/∂θ) over the strict lower triangle, each pair standing for
    // both of its symmetric entries.
    for (std::size_t i = 0; i < n; ++i) {
        const double* xi = data.points.data() + i * d;
        for (std::size_t j = 0; j < i; ++j) {
            const double a = alpha[i] * alpha[j] - w[i * n + j];
            const double* xj = data.points.data() + j * d;
            double r2 = 0.0;
            for (std::size_t k = 0; k < d; ++k) {
                const double t = (xi[k] - xj[k]) / h.length_scales[k];
                // Kept per coordinate because the slope is known only once r2 is complete.
                dk[k] = t * t;
                r2 += dk[k];
            }
            const Shape sh = shape(data.kernel, r2);
            // The derivative of t² with respect to log ℓ is −2t², so ∂K/∂log ℓ is −2·s2·slope·dk.
            // The ½ of the trace cancels against the two symmetric entries, leaving the factor 2
            // and the minus sign.
            for (std::size_t k = 0; k < d; ++k) g[k] -= 2.0 * (s2 * a) * sh.slope * dk[k];
            g[d] += sh.value * (s2 * a);
        }
    }
    double t = 0.0;
    // The diagonal is counted once, so its ½ stays. Its distance is zero, which gives the length
    // scales no share, and the noise appears nowhere else in K.
    for (std::size_t i = 0; i < n; ++i) t += alpha[i] * alpha[i] - w[i * n + i];
    g[d] += t * (s2 * 0.5);
    if (noise.is_learned()) g[d + 1] = t * (h.noise_variance * 0.5);
    return lml;
}

// ---- Posterior -------------------------------------------------------------------------------

Prediction GaussianProcess::posterior(std::span<const double> z, std::optional<std::span<double>> mean_gradient,
                                      std::optional<std::span<double>> variance_gradient) const {
    const std::size_t n = point_count, d = cube.dimension();
    QUORLANE_ENSURE(z.size() >= d, "GaussianProcess::posterior: a point with fewer coordinates than the model");
    // Gradients are computed only if both outputs are given; one alone is left untouched.
    const bool gradients = mean_gradient && variance_gradient;
    QUORLANE_ENSURE(!gradients || (mean_gradient->size() >= d && variance_gradient->size() >= d),
                    "GaussianProcess::posterior: gradient outputs shorter than the model");
    std::vector<double> k(n), h(n);
    for (std::size_t j = 0; j < n; ++j) {
        const Shape sh = shape(kernel, squared_distance(z.data(), points.data() + j * d, length_scales));
        k[j] = signal_variance * sh.value;
        h[j] = signal_variance * sh.slope;
    }
    double sum = 0.0;
    for (std::size_t j = 0; j < n; ++j) sum += alpha[j] * k[j];
    // The result stays in standardised units; value_mean and value_scale are not applied here.
    const double mu = mean + sum;
    std::vector<double> v = k;
    // With v = L⁻¹k, the squared length of v equals kᵀK⁻¹k, the variance explained by the data.
    // The noise variance is not added, so the result describes the underlying function rather than
    // a new noisy observation.
    linalg::solve_lower(lower_factor, n, v);
    double vv = 0.0;
    for (double x : v) vv += x * x;
    const double variance = signal_variance - vv;
    if (gradients) {
        std::vector<double> w = v;
        // The second solve turns v into K⁻¹k, so the variance gradient is −2·wᵀ·∂k/∂z.
        linalg::solve_lower_transposed(lower_factor, n, w);
        std::span<double> gm = *mean_gradient, gv = *variance_gradient;
        std::fill(gm.begin(), gm.begin() + static_cast<std::ptrdiff_t>(d), 0.0);
        std::fill(gv.begin(), gv.begin() + static_cast<std::ptrdiff_t>(d), 0.0);
        for (std::size_t j = 0; j < n; ++j) {
            const double* xj = points.data() + j * d;
            for (std::size_t i = 0; i < d; ++i) {
                // t is ∂k_j/∂z_i: h holds the slope in r², and ∂r²/∂z_i is 2(z_i − x_i)/ℓ_i².
                const double t = (z[i] - xj[i]) * (2.0 * h[j]) / (length_scales[i] * length_scales[i]);
                gm[i] += t * alpha[j];
                gv[i] -= t * (2.0 * w[j]);
            }
        }
        // Clamped to 0, the variance no longer moves with z.
        if (variance <= 0.0) std::fill(gv.begin(), gv.begin() + static_cast<std::ptrdiff_t>(d), 0.0);
    }
    // Close to a data point, rounding can push the difference slightly below zero.
    return {mu, variance > 0.0 ? variance : 0.0};
}

// All models are evaluated at the same unit-cube point z, and the means come back in the order of
// the models, each in its own model's standardised units.
std::vector<double> GaussianProcess::posterior_means(std::span<const GaussianProcess> models,
                                                     std::span<const double> z) {
    std::vector<double> out;
    out.reserve(models.size());
    for (const GaussianProcess& model : models) out.push_back(model.posterior(z).mean);
    return out;
}

// fit must come from this same workspace, after its last factorisation. The factor and alpha are
// moved out, so the workspace has to be set up again before another factor call.
GaussianProcess GaussianProcess::assemble(UnitCube cube, std::vector<double> unit_points, Standardised standardised,
                                          std::vector<double> length_scales,
                                          std::vector<double> log_hyperparameters, ModelWorkspace& workspace,
                                          std::size_t n, MeanAndLikelihood fit, double signal_variance,
                                          double noise_variance, double jitter, Kernel kernel) {
    GaussianProcess model;
    model.cube = std::move(cube);
    model.points = std::move(unit_points);
    model.values = std::move(standardised.values);
    model.length_scales = std::move(length_scales);
    model.log_hyperparameters = std::move(log_hyperparameters);
    model.lower_factor = std::move(workspace.factor);
    model.alpha = std::move(workspace.alpha);
    model.point_count = n;
    // These two undo the standardisation of the values, whereas mean below is the process mean
    // inside standardised units.
    model.value_mean = standardised.mean;
    model.value_scale = standardised.scale;
    model.mean = fit.mean;
    model.signal_variance = signal_variance;
    model.noise_variance = noise_variance;
    model.jitter = jitter;
    model.log_marginal_likelihood = fit.log_marginal_likelihood;
    model.kernel = kernel;
    return model;
}

// Returns a new model and leaves this one as it was. Length scales and variances are kept, but the
// covariance is factored afresh over all points: 10 old and 2 pending points with d = 3 need 6
// pending coordinates and a 12 by 12 factor.
std::optional<GaussianProcess> GaussianProcess::condition(std::span<const double> pending_points,
                                                          std::span<const double> pending_values) const {
    const std::size_t d = cube.dimension();
    QUORLANE_ENSURE(pending_points.size() == pending_values.size() * d,
                    "GaussianProcess::condition: pending points and values disagree in count");
    std::vector<double> new_points = points;
    new_points.insert(new_points.end(), pending_points.begin(), pending_points.end());
    std::vector<double> new_values = values;
    new_values.insert(new_values.end(), pending_values.begin(), pending_values.end());
    const std::size_t n = point_count + pending_values.size();
    const ModelData data{new_points, new_values, n, d, kernel};
    ModelWorkspace workspace = ModelWorkspace::create(n);
    const Factored f = factor(data, length_scales, signal_variance, noise_variance, workspace);
    // Adding points can make the covariance impossible to factor, so callers must handle an empty
    // result.
    if (!f.ok) return std::nullopt;
    // Passing no mean re-estimates it from the old and pending values together.
    const MeanAndLikelihood fit = log_marginal_likelihood_of(data, workspace, std::nullopt);
    // The standardisation stays the old model's: the pending values are in its units.
    return assemble(cube, std::move(new_points), Standardised{value_mean, value_scale, std::move(new_values)},
                    length_scales, log_hyperparameters, workspace, n, fit, signal_variance, noise_variance, f.jitter,
                    kernel);
}

}  // namespace quorlane::model
