#pragma once
// The settings of the evolution strategy ("es") and of the evolution strategy that follows
// a search gradient estimated from mirrored samples ("open_es"), with the optimiser that
// applies that gradient.

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "config/enums.hpp"

namespace quorlane::config {

namespace optimizer {

struct Adam {
    double learning_rate = 0;
    double beta1 = 0;
    double beta2 = 0;
    friend bool operator==(const Adam&, const Adam&) = default;
};
struct Sgd {
    double learning_rate = 0;
    double momentum = 0;
    friend bool operator==(const Sgd&, const Sgd&) = default;
};

}  // namespace optimizer

// Kinds in the order of their tags: "adam", "sgd".
struct Optimizer : std::variant<optimizer::Adam, optimizer::Sgd> {
    using variant::variant;
};

namespace algorithm {

struct Es {
    std::uint64_t parents = 0;
    std::uint64_t offspring = 0;
    std::optional<Recombination> recombination{};
    std::optional<std::uint64_t> rho{};  // parents per child
    std::optional<EsSelection> selection{};
    std::optional<StepSizes> step_sizes{};
    std::optional<double> initial_step{};
    std::optional<bool> parallel_breeding{};
    std::optional<std::uint64_t> seed{};
    friend bool operator==(const Es&, const Es&) = default;
};

struct OpenEs {
    std::uint64_t population_size = 0;  // mirrored pairs
    std::optional<double> sigma{};
    std::optional<Optimizer> optimizer{};
    std::optional<double> weight_decay{};
    std::optional<bool> evaluate_mean{};
    std::optional<std::vector<double>> initial_mean{};
    std::optional<bool> parallel_breeding{};
    std::optional<std::uint64_t> seed{};
    friend bool operator==(const OpenEs&, const OpenEs&) = default;
};

}  // namespace algorithm

}  // namespace quorlane::config
