#pragma once
// The operator choices as the run settings give them, before an operator is built
// from them, and the refusal a builder returns.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "error.hpp"

namespace quorlane::op {

// Every crossover kind of the settings, in their declared order.
enum class CrossoverKind : std::uint8_t {
    Uniform,
    Point,
    None,
    SimulatedBinary,
    Blend,
    Arithmetic,
    Order,
    PartiallyMapped,
    Cycle,
    EdgeRecombination,
    Subtree,
    OnePoint,
    DifferentialEvolution,
};

// Every mutation kind of the settings, in their declared order.
enum class MutationKind : std::uint8_t {
    BitFlip,
    Uniform,
    Gaussian,
    Polynomial,
    Swap,
    Inversion,
    Insertion,
    Scramble,
    SelfAdaptive,
    Subtree,
    Point,
    Hoist,
    Shrink,
    Constant,
    Mutations,
};

// The class names by which messages call the kinds ("PointCrossover", "BitFlip").
std::string_view class_name(CrossoverKind kind);
std::string_view class_name(MutationKind kind);

// The fields the list and permutation crossovers read; the others are ignored.
struct CrossoverSettings {
    CrossoverKind kind = CrossoverKind::None;
    std::uint64_t points = 0;  // Point
    double eta = 0.0;          // SimulatedBinary
    double alpha = 0.0;        // Blend
};

// The fields the list and permutation mutations read; the others are ignored.
struct MutateSettings {
    MutationKind kind = MutationKind::BitFlip;
    std::optional<double> rate;          // BitFlip, Uniform, Gaussian, Polynomial
    std::optional<std::uint64_t> count;  // the same four, and Swap
    double sigma = 0.0;                  // Gaussian
    double eta = 0.0;                    // Polynomial
    std::optional<double> learning_rate; // SelfAdaptive
    std::optional<double> min_step;      // SelfAdaptive
};

// Why a builder refused its settings: a settings error (shown through the Python
// layer's setting names), or a text of its own such as "{} doesn't work with {}
// genomes; use {}".
using Refusal = std::variant<Error, std::string>;

template <class T>
using Built = std::expected<T, Refusal>;

// The text "{kind} doesn't work with {genome} genomes; use {accepted}".
std::string unsuitable_kind(std::string_view kind, std::string_view genome, std::string_view accepted);

}  // namespace quorlane::op
