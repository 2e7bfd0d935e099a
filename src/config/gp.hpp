#pragma once
// The descriptions of genetic programming inside a run configuration: the "gp" genome
// (its primitive set, built and checked while it is read, size limits and tree
// initialisation), trees as read, and the constants setting of the module's set builders.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "gp/primitives.hpp"

namespace quorlane::config {

// A kind without data of a keyed choice.
struct Unit {
    friend bool operator==(const Unit&, const Unit&) = default;
};

namespace detail {
template <class Seq, class Last>
struct UnitsThen;
template <std::size_t... I, class Last>
struct UnitsThen<std::index_sequence<I...>, Last> {
    using type = std::variant<decltype((void)I, Unit{})..., Last>;
};
}  // namespace detail

// A built-in math operation, its position being its code: "Add", "Sub", "Mul", "Div",
// "Aq", "Neg", "Inv", "Square", "Cube", "Sin", "Cos", "Exp", "Log", "Sqrt", "Tanh", "Abs",
// "ProtectedDiv", "ProtectedLog", "ProtectedSqrt" (codes 0 to 18), then "Variable" (19),
// which holds the number of its variable.
struct MathOp : detail::UnitsThen<std::make_index_sequence<19>, std::uint16_t>::type {
    using variant::variant;
};

// A built-in Boolean operation by code: "And", "Or", "Nand", "Nor", "Not", "If" (0 to 5),
// then "Input" (6), which holds the number of its input.
struct LogicOp : detail::UnitsThen<std::make_index_sequence<6>, std::uint16_t>::type {
    using variant::variant;
};

// What a primitive computes: "Math", "Logic", or "User" with the number of a function of
// the user's own.
struct Op : std::variant<MathOp, LogicOp, std::uint32_t> {
    using variant::variant;
};

struct Primitive {
    std::string name{};
    Op value{};
    std::vector<std::uint16_t> args{};  // type positions; none for a terminal
    std::uint16_t returns = 0;
    friend bool operator==(const Primitive&, const Primitive&) = default;
};

namespace raw {

struct Uniform {
    double low = 0;
    double high = 0;
    friend bool operator==(const Uniform&, const Uniform&) = default;
};
struct Integers {
    std::int64_t low = 0;
    std::int64_t high = 0;
    friend bool operator==(const Integers&, const Integers&) = default;
};
struct Normal {
    double mean = 0;
    double deviation = 0;
    friend bool operator==(const Normal&, const Normal&) = default;
};

}  // namespace raw

// A generator of constants: "Uniform", "Integers", "Choice" (the listed values), "Normal".
struct RawConstants : std::variant<raw::Uniform, raw::Integers, std::vector<double>, raw::Normal> {
    using variant::variant;
};

// The primitive set description.
struct RawPrimitiveSet {
    std::vector<std::string> types{};
    std::vector<Primitive> primitives{};
    std::vector<std::pair<std::uint16_t, RawConstants>> constants{};  // (type position, generator)
    std::uint16_t root = 0;
    friend bool operator==(const RawPrimitiveSet&, const RawPrimitiveSet&) = default;
};

namespace init {

// The inclusive range of depths the initial trees are grown to, first and last.
struct Full {
    std::pair<std::uint64_t, std::uint64_t> depths{};
    friend bool operator==(const Full&, const Full&) = default;
};
struct Grow {
    std::pair<std::uint64_t, std::uint64_t> depths{};
    friend bool operator==(const Grow&, const Grow&) = default;
};
struct RampedHalfAndHalf {
    std::pair<std::uint64_t, std::uint64_t> depths{};
    friend bool operator==(const RampedHalfAndHalf&, const RampedHalfAndHalf&) = default;
};

}  // namespace init

// Kinds in the order of their tags: "full", "grow", "ramped_half_and_half".
struct Init : std::variant<init::Full, init::Grow, init::RampedHalfAndHalf> {
    using variant::variant;
};

// The "gp" genome; its set is built as soon as "primitives" has been read.
struct Gp {
    gp::PrimitiveSet<gp::trees::Op> primitives{};
    std::uint64_t max_depth = 0;
    std::uint64_t max_size = 0;
    Init init{};
    friend bool operator==(const Gp&, const Gp&) = default;
};

namespace node {

struct Constant {
    std::uint16_t ty = 0;  // type position
    double value = 0;
    friend bool operator==(const Constant&, const Constant&) = default;
};

}  // namespace node

// One node of a tree: "Primitive" (its position in the set) or "Constant".
struct Node : std::variant<std::uint32_t, node::Constant> {
    using variant::variant;
};

// The nodes of one tree in prefix order, as read; the GP code checks them against a set.
struct Tree {
    std::vector<Node> nodes{};
    friend bool operator==(const Tree&, const Tree&) = default;
};

namespace constants_config {

struct Uniform {
    double low = 0;
    double high = 0;
    friend bool operator==(const Uniform&, const Uniform&) = default;
};
struct Integers {
    std::int64_t low = 0;
    std::int64_t high = 0;
    friend bool operator==(const Integers&, const Integers&) = default;
};
struct Choice {
    std::vector<double> values{};
    friend bool operator==(const Choice&, const Choice&) = default;
};
struct Normal {
    double mean = 0;
    double deviation = 0;
    friend bool operator==(const Normal&, const Normal&) = default;
};

}  // namespace constants_config

// The constants setting as a text of its own, tagged by "type": "uniform", "integers",
// "choice", "normal".
struct ConstantsConfig
    : std::variant<constants_config::Uniform, constants_config::Integers, constants_config::Choice,
                   constants_config::Normal> {
    using variant::variant;

    // The checked generator of the text, or the message: "invalid setting `constants`: "
    // with the reading error (and its position) or the generator's reason.
    static std::expected<gp::Constants, std::string> from_json(std::string_view text);
    // The generator of a setting read, or the invalid setting "constants".
    static Result<gp::Constants> check(const ConstantsConfig& config);
};

}  // namespace quorlane::config
