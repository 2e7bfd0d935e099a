#pragma once
// The mutation settings ("mutate" of the genetic algorithm and of the variation settings,
// "neighbor" of local search): one of fifteen kinds, chosen by "type". "rate" and "count"
// are both optional here; the mutation operator asks for exactly one of them.

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "config/box.hpp"

namespace quorlane::config {

struct Mutate;

namespace mutate {

struct BitFlip {
    std::optional<double> rate{};
    std::optional<std::uint64_t> count{};
    friend bool operator==(const BitFlip&, const BitFlip&) = default;
};
struct Uniform {
    std::optional<double> rate{};
    std::optional<std::uint64_t> count{};
    friend bool operator==(const Uniform&, const Uniform&) = default;
};
struct Gaussian {
    std::optional<double> rate{};
    std::optional<std::uint64_t> count{};
    double sigma = 0;
    friend bool operator==(const Gaussian&, const Gaussian&) = default;
};
struct Polynomial {
    std::optional<double> rate{};
    std::optional<std::uint64_t> count{};
    double eta = 0;
    friend bool operator==(const Polynomial&, const Polynomial&) = default;
};
struct Swap {
    std::uint64_t count = 0;
    friend bool operator==(const Swap&, const Swap&) = default;
};
struct Inversion {
    friend bool operator==(const Inversion&, const Inversion&) = default;
};
struct Insertion {
    friend bool operator==(const Insertion&, const Insertion&) = default;
};
struct Scramble {
    friend bool operator==(const Scramble&, const Scramble&) = default;
};
struct SelfAdaptive {
    std::optional<double> learning_rate{};
    std::optional<double> min_step{};
    friend bool operator==(const SelfAdaptive&, const SelfAdaptive&) = default;
};
struct Subtree {
    std::optional<std::uint64_t> max_depth{};
    friend bool operator==(const Subtree&, const Subtree&) = default;
};
struct Point {
    std::optional<double> rate{};
    std::optional<std::uint64_t> count{};
    friend bool operator==(const Point&, const Point&) = default;
};
struct Hoist {
    friend bool operator==(const Hoist&, const Hoist&) = default;
};
struct Shrink {
    friend bool operator==(const Shrink&, const Shrink&) = default;
};
struct Constant {
    double sigma = 0;
    friend bool operator==(const Constant&, const Constant&) = default;
};
// A weighted mix: each use draws one mutation with a probability proportional to its
// weight. Compared in config/mutation.cpp, where Mutate is complete.
struct Mutations {
    std::vector<std::pair<double, Box<Mutate>>> mutations{};
};

}  // namespace mutate

// Kinds in the order of their tags: "bit_flip", "uniform", "gaussian", "polynomial",
// "swap", "inversion", "insertion", "scramble", "self_adaptive", "subtree", "point",
// "hoist", "shrink", "constant", "mutations".
struct Mutate
    : std::variant<mutate::BitFlip, mutate::Uniform, mutate::Gaussian, mutate::Polynomial, mutate::Swap,
                   mutate::Inversion, mutate::Insertion, mutate::Scramble, mutate::SelfAdaptive, mutate::Subtree,
                   mutate::Point, mutate::Hoist, mutate::Shrink, mutate::Constant, mutate::Mutations> {
    using variant::variant;
};

namespace mutate {
bool operator==(const Mutations& a, const Mutations& b);
}  // namespace mutate

}  // namespace quorlane::config
