#pragma once
// The settings of local search ("local_search"), with its acceptance rule and restarts,
// and of the Nelder-Mead simplex method ("nelder_mead"), with its coefficients.

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "config/enums.hpp"
#include "config/mutation.hpp"

namespace quorlane::config {

namespace acceptance {

struct Improving {
    friend bool operator==(const Improving&, const Improving&) = default;
};
struct NotWorse {
    friend bool operator==(const NotWorse&, const NotWorse&) = default;
};
struct Annealing {
    double initial_temperature = 0;
    double cooling = 0;
    friend bool operator==(const Annealing&, const Annealing&) = default;
};
struct Tabu {
    std::uint64_t tenure = 0;
    friend bool operator==(const Tabu&, const Tabu&) = default;
};

}  // namespace acceptance

// Kinds in the order of their tags: "improving", "not_worse", "annealing", "tabu".
struct Acceptance : std::variant<acceptance::Improving, acceptance::NotWorse, acceptance::Annealing, acceptance::Tabu> {
    using variant::variant;
};

// The restart rule of local search, given as the pair [patience, kicks].
struct Restart {
    std::uint64_t patience = 0;
    std::uint64_t kicks = 0;
    friend bool operator==(const Restart&, const Restart&) = default;
};

// Nelder-Mead's own coefficients.
struct CustomCoefficients {
    double reflection = 0;
    double expansion = 0;
    double contraction = 0;
    double shrink = 0;
    friend bool operator==(const CustomCoefficients&, const CustomCoefficients&) = default;
};

// A named set of coefficients, or coefficients of one's own (tried in this order).
struct NelderMeadCoefficients : std::variant<NelderMeadCoefficientsName, CustomCoefficients> {
    using variant::variant;
};

namespace algorithm {

struct LocalSearch {
    std::optional<std::uint64_t> seed{};
    Mutate neighbor{};  // makes a neighbour of the current genome
    std::optional<std::uint64_t> neighbors{};
    std::optional<Acceptance> acceptance{};
    std::optional<Restart> restart{};
    friend bool operator==(const LocalSearch&, const LocalSearch&) = default;
};

struct NelderMead {
    std::optional<NelderMeadCoefficients> coefficients{};
    std::optional<double> initial_step{};  // relative to each gene's range
    std::optional<double> initial_step_absolute{};
    std::optional<double> tolerance{};
    std::optional<std::uint64_t> restarts{};
    std::optional<bool> speculative{};
    std::optional<std::vector<double>> initial_genome{};
    std::optional<std::uint64_t> seed{};
    friend bool operator==(const NelderMead&, const NelderMead&) = default;
};

}  // namespace algorithm

}  // namespace quorlane::config
