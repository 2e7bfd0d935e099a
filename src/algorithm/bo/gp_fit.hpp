#pragma once
// Hyperparameter learning of the Gaussian-process model (model/gp.hpp) and its
// validating constructor. Lives with the algorithms because every learning start
// drives its own L-BFGS-B; the starts run as one indexed loop on the worker pool, each
// with its own workspace and child stream, so a fit is the same for any thread count.
//
// Each start costs at most 200 likelihood evaluations of O(n³) (factor and inverse)
// plus O(n²·d) for the gradient.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "error.hpp"
#include "genome/bound.hpp"
#include "model/gp.hpp"

namespace quorlane::algorithm::bo {

struct FitSettings {
    model::NoiseConfig noise;
    std::uint64_t starts = 1;  // 0 counts as 1
    std::uint64_t seed = 0;
    model::Kernel kernel = model::Kernel::Matern52;
};

// Real genes as the messages show them: "Reals { genes: [...] }", each gene in
// float_debug's form.
std::string reals_text(std::span<const double> genes);

// Each value clamped into its bound; NaN stays NaN.
std::vector<double> clamp_into_bounds(std::span<const double> values, std::span<const Bound> bounds);

// The bounds of the log hyperparameters for d varying genes and the noise.
std::vector<Bound> log_hyperparameter_bounds(std::size_t d, const model::NoiseConfig& noise);

// Fits a model to n ≥ 1 unit points (n × d) and finite raw values by maximising the log
// marginal likelihood; the warm start is used when it has one entry per hyperparameter.
// InvalidSetting "values" when the final kernel matrix does not factor.
Result<model::GaussianProcess> fit(const FitSettings& settings, model::UnitCube cube, std::vector<double> unit_points,
                                   std::span<const double> values,
                                   std::optional<std::span<const double>> warm_start = std::nullopt);

// What a model is described by besides its data.
struct ModelDescription {
    Bounds bounds;
    model::Kernel kernel = model::Kernel::Matern52;
    model::NoiseConfig noise;
    std::uint64_t starts = 1;
    std::uint64_t seed = 0;
    std::optional<model::Hyperparameters> hyperparameters;
};

// Checks the points (one row of genes each) and values, the starts and the noise, then
// takes the given hyperparameters or learns them.
Result<model::GaussianProcess> create_model(const ModelDescription& description,
                                            std::span<const std::vector<double>> points,
                                            std::span<const double> values);

}  // namespace quorlane::algorithm::bo
