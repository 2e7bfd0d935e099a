#pragma once
// The genome of a run ("genome"): which kind of genome it evolves and how large it is or
// within which bounds its genes lie. Sizes and bounds are checked when the genome kind is
// built from the record.

#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

#include "config/gp.hpp"

namespace quorlane::config {

namespace genome {

struct Binary {
    std::uint64_t length = 0;
    friend bool operator==(const Binary&, const Binary&) = default;
};
// One (low, high) pair per gene.
struct Integer {
    std::vector<std::pair<std::int64_t, std::int64_t>> bounds{};
    friend bool operator==(const Integer&, const Integer&) = default;
};
struct Real {
    std::vector<std::pair<double, double>> bounds{};
    friend bool operator==(const Real&, const Real&) = default;
};
struct Permutation {
    std::uint64_t length = 0;
    friend bool operator==(const Permutation&, const Permutation&) = default;
};
struct AdaptiveReal {
    std::vector<std::pair<double, double>> bounds{};
    double initial_step = 0;
    friend bool operator==(const AdaptiveReal&, const AdaptiveReal&) = default;
};
// The networks that NEAT evolves.
struct Network {
    std::uint64_t inputs = 0;  // the bias input not counted
    std::uint64_t outputs = 0;
    friend bool operator==(const Network&, const Network&) = default;
};

}  // namespace genome

// Kinds in the order of their tags: "binary", "integer", "real", "permutation",
// "adaptive_real", "network", "gp".
struct Genome : std::variant<genome::Binary, genome::Integer, genome::Real, genome::Permutation, genome::AdaptiveReal,
                             genome::Network, Gp> {
    using variant::variant;
};

}  // namespace quorlane::config
