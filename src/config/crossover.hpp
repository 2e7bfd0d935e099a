#pragma once
// The crossover settings ("crossover" of the genetic algorithm and of the variation
// settings): one of thirteen kinds, chosen by "type". Every kind is read whatever the
// genome; the crossover operator refuses the kinds its genome does not take.

#include <cstdint>
#include <optional>
#include <variant>

#include "config/enums.hpp"

namespace quorlane::config {

namespace crossover {

struct Uniform {
    friend bool operator==(const Uniform&, const Uniform&) = default;
};
struct Point {
    std::uint64_t points = 0;
    friend bool operator==(const Point&, const Point&) = default;
};
struct None {
    friend bool operator==(const None&, const None&) = default;
};
struct SimulatedBinary {
    double eta = 0;
    friend bool operator==(const SimulatedBinary&, const SimulatedBinary&) = default;
};
struct Blend {
    double alpha = 0;
    friend bool operator==(const Blend&, const Blend&) = default;
};
struct Arithmetic {
    friend bool operator==(const Arithmetic&, const Arithmetic&) = default;
};
struct Order {
    friend bool operator==(const Order&, const Order&) = default;
};
struct PartiallyMapped {
    friend bool operator==(const PartiallyMapped&, const PartiallyMapped&) = default;
};
struct Cycle {
    friend bool operator==(const Cycle&, const Cycle&) = default;
};
struct EdgeRecombination {
    friend bool operator==(const EdgeRecombination&, const EdgeRecombination&) = default;
};
struct Subtree {
    std::optional<double> internal_rate{};
    friend bool operator==(const Subtree&, const Subtree&) = default;
};
struct OnePoint {
    friend bool operator==(const OnePoint&, const OnePoint&) = default;
};
struct DifferentialEvolution {
    double f = 0;
    double cr = 0;
    std::optional<Repair> repair{};
    friend bool operator==(const DifferentialEvolution&, const DifferentialEvolution&) = default;
};

}  // namespace crossover

// Kinds in the order of their tags: "uniform", "point", "none", "simulated_binary",
// "blend", "arithmetic", "order", "partially_mapped", "cycle", "edge_recombination",
// "subtree", "one_point", "differential_evolution".
struct Crossover
    : std::variant<crossover::Uniform, crossover::Point, crossover::None, crossover::SimulatedBinary,
                   crossover::Blend, crossover::Arithmetic, crossover::Order, crossover::PartiallyMapped,
                   crossover::Cycle, crossover::EdgeRecombination, crossover::Subtree, crossover::OnePoint,
                   crossover::DifferentialEvolution> {
    using variant::variant;
};

}  // namespace quorlane::config
