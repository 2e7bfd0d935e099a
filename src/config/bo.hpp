#pragma once
// The settings of Bayesian optimisation ("bo"), with its acquisition function and the
// observation noise of its model. Every key is optional; the run entry supplies the
// defaults and the algorithm checks the values when it is built.

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "config/enums.hpp"

namespace quorlane::config {

namespace acquisition {

struct ExpectedImprovement {
    friend bool operator==(const ExpectedImprovement&, const ExpectedImprovement&) = default;
};
struct LogExpectedImprovement {
    friend bool operator==(const LogExpectedImprovement&, const LogExpectedImprovement&) = default;
};
struct ProbabilityOfImprovement {
    double xi = 0;
    friend bool operator==(const ProbabilityOfImprovement&, const ProbabilityOfImprovement&) = default;
};
struct UpperConfidenceBound {
    double beta = 0;
    friend bool operator==(const UpperConfidenceBound&, const UpperConfidenceBound&) = default;
};

}  // namespace acquisition

// Kinds in the order of their tags: "expected_improvement", "log_expected_improvement",
// "probability_of_improvement", "upper_confidence_bound".
struct Acquisition
    : std::variant<acquisition::ExpectedImprovement, acquisition::LogExpectedImprovement,
                   acquisition::ProbabilityOfImprovement, acquisition::UpperConfidenceBound> {
    using variant::variant;
};

namespace noise {

struct Fixed {
    double variance = 0;
    friend bool operator==(const Fixed&, const Fixed&) = default;
};
// Fitted with the model's other hyperparameters, never below `min`.
struct Learned {
    double min = 0;
    friend bool operator==(const Learned&, const Learned&) = default;
};

}  // namespace noise

// Kinds in the order of their tags: "fixed", "learned".
struct NoiseConfig : std::variant<noise::Fixed, noise::Learned> {
    using variant::variant;
};

struct Bo {
    std::optional<std::uint64_t> initial_points{};
    std::optional<std::vector<std::vector<double>>> initial_genomes{};
    std::optional<Acquisition> acquisition{};
    std::optional<Kernel> kernel{};
    std::optional<NoiseConfig> noise{};
    std::optional<OutputTransform> output{};
    std::optional<std::uint64_t> raw_samples{};
    std::optional<std::uint64_t> acquisition_starts{};
    std::optional<std::uint64_t> hyperparameter_starts{};
    std::optional<std::uint64_t> batch{};
    std::optional<Fantasy> fantasy{};
    std::optional<std::uint64_t> seed{};
    friend bool operator==(const Bo&, const Bo&) = default;
};

}  // namespace quorlane::config
