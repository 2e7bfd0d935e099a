#pragma once
// The settings of the multi-objective algorithms: NSGA-II ("nsga2"), NSGA-III ("nsga3"),
// SPEA2 ("spea2"), MOEA/D ("moead", with its scalarising function) and SMS-EMOA
// ("sms_emoa").

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "config/gp.hpp"
#include "config/variation.hpp"

namespace quorlane::config {

namespace decomposition {

struct Tchebycheff {
    friend bool operator==(const Tchebycheff&, const Tchebycheff&) = default;
};
// Penalty-based boundary intersection.
struct Pbi {
    double theta = 0;
    friend bool operator==(const Pbi&, const Pbi&) = default;
};

}  // namespace decomposition

// Kinds in the order of their tags: "tchebycheff", "pbi".
struct Decomposition : std::variant<decomposition::Tchebycheff, decomposition::Pbi> {
    using variant::variant;
};

namespace algorithm {

struct Nsga2 {
    std::uint64_t population_size = 0;
    std::optional<std::uint64_t> seed{};
    Variation variation{};
    std::optional<std::vector<Tree>> initial_genomes{};  // only for "gp" genomes
    friend bool operator==(const Nsga2&, const Nsga2&) = default;
};

struct Nsga3 {
    std::vector<std::vector<double>> reference_directions{};  // one per direction, one value per objective
    std::optional<std::uint64_t> population_size{};
    std::optional<std::uint64_t> seed{};
    Variation variation{};
    friend bool operator==(const Nsga3&, const Nsga3&) = default;
};

struct Spea2 {
    std::uint64_t population_size = 0;
    std::optional<std::uint64_t> seed{};
    Variation variation{};
    friend bool operator==(const Spea2&, const Spea2&) = default;
};

struct Moead {
    std::vector<std::vector<double>> weights{};  // one per subproblem
    std::optional<std::uint64_t> neighbors{};
    std::optional<double> neighbor_mating{};
    std::optional<std::uint64_t> max_replacements{};
    std::optional<Decomposition> decomposition{};
    std::optional<std::uint64_t> seed{};
    Variation variation{};  // its eliminate_duplicates is refused by the run entry
    friend bool operator==(const Moead&, const Moead&) = default;
};

struct SmsEmoa {
    std::uint64_t population_size = 0;
    std::optional<std::uint64_t> offspring{};
    std::optional<std::uint64_t> seed{};
    Variation variation{};
    friend bool operator==(const SmsEmoa&, const SmsEmoa&) = default;
};

}  // namespace algorithm

}  // namespace quorlane::config
