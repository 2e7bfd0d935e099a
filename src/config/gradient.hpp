#pragma once
// The settings of the gradient methods: first-order steps ("first_order"), the method of
// moving asymptotes ("mma"), L-BFGS-B ("lbfgsb") and staged runs of one of them
// ("continuation").

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "config/box.hpp"
#include "config/enums.hpp"

namespace quorlane::config {

struct Algorithm;

namespace step {

struct Gradient {
    double learning_rate = 0;
    friend bool operator==(const Gradient&, const Gradient&) = default;
};
struct Momentum {
    double learning_rate = 0;
    double momentum = 0;
    friend bool operator==(const Momentum&, const Momentum&) = default;
};
struct Nesterov {
    double learning_rate = 0;
    double momentum = 0;
    friend bool operator==(const Nesterov&, const Nesterov&) = default;
};
struct Adam {
    std::optional<double> learning_rate{};
    std::optional<double> beta1{};
    std::optional<double> beta2{};
    std::optional<double> epsilon{};
    friend bool operator==(const Adam&, const Adam&) = default;
};
struct Adamw {
    std::optional<double> learning_rate{};
    std::optional<double> beta1{};
    std::optional<double> beta2{};
    std::optional<double> epsilon{};
    double weight_decay = 0;
    friend bool operator==(const Adamw&, const Adamw&) = default;
};

}  // namespace step

// Kinds in the order of their tags: "gradient", "momentum", "nesterov", "adam", "adamw".
struct FirstOrderStep : std::variant<step::Gradient, step::Momentum, step::Nesterov, step::Adam, step::Adamw> {
    using variant::variant;
};

namespace algorithm {

struct FirstOrder {
    FirstOrderStep step{};
    std::optional<Gradients> gradients{};
    std::optional<double> difference_step{};
    std::optional<double> gradient_tolerance{};
    std::optional<double> step_tolerance{};
    std::optional<std::uint64_t> restarts{};
    std::optional<std::vector<double>> initial_genome{};
    std::optional<std::uint64_t> seed{};
    friend bool operator==(const FirstOrder&, const FirstOrder&) = default;
};

struct Mma {
    std::optional<MmaMethod> method{};
    std::optional<double> asymptote_initial{};
    std::optional<double> asymptote_decrease{};
    std::optional<double> asymptote_increase{};
    std::optional<double> move_limit{};
    std::optional<double> constraint_cost{};
    std::optional<double> kkt_tolerance{};
    std::optional<double> step_tolerance{};
    std::optional<bool> restoration{};
    std::optional<bool> parallel_sums{};
    std::optional<std::vector<double>> initial_genome{};
    std::optional<std::uint64_t> seed{};
    friend bool operator==(const Mma&, const Mma&) = default;
};

struct Lbfgsb {
    std::optional<std::uint64_t> memory{};
    std::optional<Gradients> gradients{};
    std::optional<double> difference_step{};
    std::optional<double> gradient_tolerance{};
    std::optional<double> function_tolerance{};
    std::optional<std::uint64_t> max_line_search{};
    std::optional<std::uint64_t> restarts{};
    std::optional<bool> keep_pairs{};
    std::optional<std::vector<double>> initial_genome{};
    std::optional<std::uint64_t> seed{};
    friend bool operator==(const Lbfgsb&, const Lbfgsb&) = default;
};

// Any algorithm reads as the inner one; the run entry takes only the gradient methods.
// Compared in config/algorithm.cpp, where Algorithm is complete.
struct Continuation {
    Box<Algorithm> algorithm{};
    std::uint64_t stages = 0;
    std::optional<std::uint64_t> generations{};  // per stage
    std::optional<Keep> keep{};
};

}  // namespace algorithm

}  // namespace quorlane::config
