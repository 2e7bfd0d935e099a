#pragma once
// The settings of NEAT ("neat"). Every key is optional; the run entry supplies the
// defaults and NEAT checks the values when it is built.

#include <cstdint>
#include <optional>
#include <tuple>
#include <utility>

#include "config/enums.hpp"

namespace quorlane::config {

struct Neat {
    std::optional<std::uint64_t> population_size{};
    // Coefficients of excess genes, disjoint genes and mean weight difference, then the
    // species threshold.
    std::optional<std::tuple<double, double, double, double>> compatibility{};
    // Probability of mutating an offspring's weights, then of replacing a mutated weight.
    std::optional<std::pair<double, double>> weight_mutation{};
    // Deviation of a perturbation, then of a new random weight.
    std::optional<std::pair<double, double>> weight_deviations{};
    // Probability of adding a node, then of adding a connection.
    std::optional<std::pair<double, double>> structural_mutation{};
    // Share of offspring by mutation alone, probability of a parent from another species,
    // probability that a gene disabled in a parent stays disabled.
    std::optional<std::tuple<double, double, double>> reproduction{};
    // Species size above which the best passes unchanged, then the parent fraction.
    std::optional<std::pair<std::uint64_t, double>> selection{};
    std::optional<std::uint64_t> stagnation{};
    std::optional<Activation> activation{};
    std::optional<bool> feed_forward{};
    std::optional<InitialTopology> initial{};
    std::optional<Sharing> sharing{};
    std::optional<std::uint64_t> seed{};
    friend bool operator==(const Neat&, const Neat&) = default;
};

}  // namespace quorlane::config
