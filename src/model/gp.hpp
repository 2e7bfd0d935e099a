#pragma once
// Folder model/ (layer 1, model): the Gaussian-process regression model. Uses the base
// layer (portable math, errors, the worker pool through linalg) and linalg/, genome/.
//
// A Gaussian process with a constant mean, a stationary kernel (Matérn 5/2 or squared
// exponential) with one length scale per varying gene, Gaussian observation noise and
// exact inference through a Cholesky factor of the kernel matrix. Points live in the
// unit cube of the genes that vary and values are standardised by their own mean and
// scale; the user-facing operations convert back.
//
// Rasmussen and Williams, "Gaussian Processes for Machine Learning", 2006: chapter 2
// (posterior, Algorithm 2.1), chapter 4 (Matérn kernels), chapter 5 (the marginal
// likelihood and its gradient).
//
// Costs: a factorisation is O(n³) per jitter attempt (at most 12); a posterior O(n·d)
// for the kernel vector plus O(n²) per triangular solve.
//
// Hyperparameter learning, which needs L-BFGS-B and the worker pool, lives in
// algorithm/bo/gp_fit.hpp.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "error.hpp"
#include "genome/bound.hpp"

namespace quorlane::model {

enum class Kernel : std::uint8_t { Matern52 = 0, SquaredExponential = 1 };
constexpr Kernel saved_last(Kernel) { return Kernel::SquaredExponential; }

// "matern52" or "squared_exponential".
const char* kernel_name(Kernel kernel);

// The noise of the observations, in the units of the standardised values.
struct NoiseConfig {
    enum class Kind : std::uint8_t { Learned = 0, Fixed = 1 };
    Kind kind = Kind::Fixed;
    double value = 0.0;  // the least variance of a learned noise, or the fixed variance

    static NoiseConfig learned(double min) { return {Kind::Learned, min}; }
    static NoiseConfig fixed(double variance) { return {Kind::Fixed, variance}; }
    bool is_learned() const { return kind == Kind::Learned; }

    // A learned noise's least variance in (0, 1), a fixed one finite and at least 0.
    static Status check(const NoiseConfig& noise);
    // "Learned { min: 0.001 }" or "Fixed(0.5)".
    std::string text() const;

    friend bool operator==(const NoiseConfig&, const NoiseConfig&) = default;

    template <class Archive>
    void fields(Archive& ar) {
        ar(kind, value);
    }
};
constexpr NoiseConfig::Kind saved_last(NoiseConfig::Kind) { return NoiseConfig::Kind::Fixed; }

// A model's hyperparameters in the user's units.
struct Hyperparameters {
    double mean = 0.0;
    std::vector<double> length_scales;  // one per gene of the bounds
    double signal_variance = 0.0;
    double noise_variance = 0.0;

    // "Hyperparameters { mean: 0.5, length_scales: [1.0, 2.0], signal_variance: 1.5, ... }".
    std::string text() const;

    struct FromLog {
        std::vector<double> length_scales;
        double signal_variance;
        double noise_variance;
    };
    // ℓ_k = exp θ_k (k < d), σ² = exp θ_d, σ_n² the fixed variance or exp θ_{d+1}.
    static FromLog from_log(std::span<const double> theta, std::size_t d, const NoiseConfig& noise);
};

// The affine map between a point's genes and the unit cube of the genes that vary.
struct UnitCube {
    std::vector<double> all_lowers;   // every gene's lower bound (G)
    std::vector<std::size_t> varying;  // genes with upper > lower, ascending (d)
    std::vector<double> lowers, uppers, widths;  // of the varying genes

    static UnitCube create(std::span<const Bound> bounds);
    // Integer bounds, each converted to f64.
    static UnitCube create(std::span<const IntegerBound> bounds);
    std::size_t genes() const { return all_lowers.size(); }
    std::size_t dimension() const { return varying.size(); }

    // out_k = (x[varying_k] − lower_k) / width_k; nothing is clamped.
    void to_unit(std::span<const double> x, std::span<double> out) const;
    // Varying gene k at unit coordinate u, kept inside its bounds; NaN stays NaN.
    double coordinate_from_unit(std::size_t k, double u) const;
    std::vector<double> from_unit(std::span<const double> u) const;
};

// The buffers of one factorisation for n points. Sizes of n × n are checked: a count
// whose square does not fit in memory throws std::bad_alloc like any allocation.
struct ModelWorkspace {
    std::vector<double> kernel;   // K, lower triangle and diagonal
    std::vector<double> factor;   // L
    std::vector<double> inverse;  // K⁻¹ for the likelihood gradient; empty until needed
    std::vector<double> second;   // a second n-vector
    std::vector<double> alpha;
    std::vector<double> per_gene;  // d places for the likelihood gradient; empty until needed

    static ModelWorkspace create(std::size_t n);
};

// n × n, or std::bad_alloc when that many doubles cannot exist.
std::size_t square_size(std::size_t n);

// A model's view of its training set.
struct ModelData {
    std::span<const double> points;  // n × d unit coordinates, row-major
    std::span<const double> values;  // n standardised values
    std::size_t n = 0;
    std::size_t d = 0;
    Kernel kernel = Kernel::Matern52;
};

struct Factored {
    bool ok;
    double jitter;
};

struct MeanAndLikelihood {
    double mean;
    double log_marginal_likelihood;
};

struct Prediction {
    double mean;
    double variance;
};

// The values' mean, their scale (population standard deviation, 1 when it is 0 or not
// finite) and the standardised values.
struct Standardised {
    double mean;
    double scale;
    std::vector<double> values;
};
Standardised standardise(std::span<const double> values);

// Observations of a batch that are assumed but not yet evaluated.
struct PendingObservations {
    std::vector<double> points;  // d unit coordinates per point
    std::vector<double> values;  // standardised
    std::vector<double> constraint_values;  // one per constraint model per point

    void push(std::span<const double> point, double value, std::span<const double> constraints);
};

// One fitted model; never changed once built.
struct GaussianProcess {
    UnitCube cube;
    std::vector<double> points;  // n × d unit coordinates
    std::vector<double> values;  // standardised
    std::vector<double> length_scales;  // d, unit coordinates
    std::vector<double> log_hyperparameters;
    std::vector<double> lower_factor;  // n × n
    std::vector<double> alpha;
    std::size_t point_count = 0;
    double value_mean = 0.0;
    double value_scale = 1.0;
    double mean = 0.0;
    double signal_variance = 0.0;
    double noise_variance = 0.0;
    double jitter = 0.0;
    double log_marginal_likelihood = 0.0;
    Kernel kernel = Kernel::Matern52;

    ModelData data() const { return {points, values, point_count, cube.dimension(), kernel}; }
    std::size_t genes() const { return cube.genes(); }

    // Fills K and L of the workspace; the jitter the factorisation needed.
    static Factored factor(const ModelData& data, std::span<const double> length_scales, double signal_variance,
                           double noise_variance, ModelWorkspace& workspace);
    // After a successful factor on the same workspace: fills alpha and returns the mean
    // (the given one, or the generalised least-squares mean) and the log marginal
    // likelihood of the standardised values.
    static MeanAndLikelihood log_marginal_likelihood_of(const ModelData& data, ModelWorkspace& workspace,
                                                        std::optional<double> given_mean);
    // The log marginal likelihood at the log hyperparameters θ (NaN when the kernel
    // matrix does not factor), with its gradient with respect to θ written into
    // `gradient` when given (left as it is when the matrix does not factor).
    static double log_marginal_likelihood_gradient(const ModelData& data, std::span<const double> theta,
                                                   const NoiseConfig& noise, ModelWorkspace& workspace,
                                                   std::optional<std::span<double>> gradient);

    // Mean and latent variance at unit point z (standardised units), with the gradients
    // with respect to z when both outputs (d places each) are given.
    Prediction posterior(std::span<const double> z, std::optional<std::span<double>> mean_gradient = std::nullopt,
                         std::optional<std::span<double>> variance_gradient = std::nullopt) const;
    // The model with the pending observations added, same hyperparameters and
    // standardisation; nothing when its kernel matrix does not factor.
    std::optional<GaussianProcess> condition(std::span<const double> pending_points,
                                             std::span<const double> pending_values) const;
    static std::vector<double> posterior_means(std::span<const GaussianProcess> models, std::span<const double> z);

    // The model of given hyperparameters (user units); InvalidSetting "hyperparameters".
    static Result<GaussianProcess> set_hyperparameters(const Hyperparameters& given, Kernel kernel, UnitCube cube,
                                                       std::vector<double> unit_points,
                                                       std::span<const double> values);
    // Assembles a model from a factored workspace.
    static GaussianProcess assemble(UnitCube cube, std::vector<double> unit_points, Standardised standardised,
                                    std::vector<double> length_scales, std::vector<double> log_hyperparameters,
                                    ModelWorkspace& workspace, std::size_t n, MeanAndLikelihood fit,
                                    double signal_variance, double noise_variance, double jitter, Kernel kernel);

    // In the user's coordinates and units; a point of another length than the genes is
    // a broken invariant.
    Prediction predict(std::span<const double> point) const;
    Prediction predict_with_gradient(std::span<const double> point, std::span<double> mean_gradient,
                                     std::span<double> variance_gradient) const;
    Hyperparameters hyperparameters() const;
};

}  // namespace quorlane::model
