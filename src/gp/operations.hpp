#pragma once
// Folder gp/ (layer 3, ingredients: trees, primitive sets, constants; the representation
// in gp/representation is layer 4): typed genetic programming. Uses layers 0 to 3.
//
// The operations a primitive carries: the built-in math and logic operations and the
// general operation of sets read from JSON, which is one of those or a user function.

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "error.hpp"

namespace quorlane::gp {

// Codes in their fixed order; the saved form and the JSON names rely on it.
enum class MathCode : std::uint16_t {
    Add, Sub, Mul, Div, Aq, Neg, Inv, Square, Cube, Sin, Cos, Exp, Log, Sqrt, Tanh, Abs,
    ProtectedDiv, ProtectedLog, ProtectedSqrt, Variable,
};
inline constexpr std::size_t math_codes = 20;

struct Math {
    MathCode code = MathCode::Add;
    std::uint16_t variable = 0;  // the variable number of Variable, else 0

    static constexpr Math of(MathCode c) { return Math{c, 0}; }
    static constexpr Math variable_number(std::uint16_t v) { return Math{MathCode::Variable, v}; }
    friend bool operator==(const Math&, const Math&) = default;
};

enum class LogicCode : std::uint16_t { And, Or, Nand, Nor, Not, If, Input };
inline constexpr std::size_t logic_codes = 7;

struct Logic {
    LogicCode code = LogicCode::And;
    std::uint16_t input = 0;  // the input number of Input, else 0

    static constexpr Logic of(LogicCode c) { return Logic{c, 0}; }
    static constexpr Logic input_number(std::uint16_t i) { return Logic{LogicCode::Input, i}; }
    friend bool operator==(const Logic&, const Logic&) = default;
};

// The name of an operation in a set description: "Add", ..., "Variable"; "And", ..., "Input".
std::string_view variant_name(MathCode code);
std::string_view variant_name(LogicCode code);
// The name of a built-in function in the math sets and the lists of functions: "add", ...,
// "psqrt"; empty for Variable.
std::string_view function_name(MathCode code);
std::string_view function_name(LogicCode code);
std::size_t arity(MathCode code);
std::size_t arity(LogicCode code);

// The math operation of a function name, matched byte for byte ("Add" is unknown).
std::optional<Math> math_function_index(std::string_view name);
// The refusal of a name that math_function_index doesn't know, for a list of functions:
// an invalid setting "functions" naming the 19 function names.
Error unknown_function(std::string_view name);

namespace trees {

// A user primitive's number among the user's own primitives.
struct User {
    std::uint32_t index = 0;
    friend bool operator==(const User&, const User&) = default;
};

// The operation of a general set: "Math", "Logic" or "User", in this order.
struct Op : std::variant<Math, Logic, User> {
    using variant::variant;
};

}  // namespace trees

// What a set's constructor knows of an operation: the arity it demands, if any, and its
// name for the message.
struct Demanded {
    std::string_view name;
    std::size_t arity = 0;
};
inline std::optional<Demanded> demanded_arity(const Math& m) { return Demanded{variant_name(m.code), arity(m.code)}; }
inline std::optional<Demanded> demanded_arity(const Logic& l) {
    return Demanded{variant_name(l.code), arity(l.code)};
}
inline std::optional<Demanded> demanded_arity(const trees::Op& op) {
    if (const auto* m = std::get_if<Math>(&op)) return demanded_arity(*m);
    if (const auto* l = std::get_if<Logic>(&op)) return demanded_arity(*l);
    return std::nullopt;
}

}  // namespace quorlane::gp
