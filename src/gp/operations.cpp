/*
 * Answers questions about the built-in math and logic operations from constant tables indexed by
 * the numeric value of the operation's code. Both the search by function name and the message that
 * refuses an unknown name walk the same table of math names, so the names accepted and the names
 * listed can't drift apart.
 */
#include "gp/operations.hpp"

#include <array>
#include <fmt/format.h>

#include "quoted.hpp"

namespace quorlane::gp {

namespace {

// Entry c belongs to the code of value c, so the three math tables must keep the order of
// MathCode: Div has the value 3 and finds "Div", "div" and 2. A table left one entry short would
// still compile, with an empty or zero last entry.
constexpr std::array<std::string_view, math_codes> math_variants{
    "Add", "Sub", "Mul", "Div", "Aq", "Neg", "Inv", "Square", "Cube", "Sin", "Cos", "Exp", "Log", "Sqrt",
    "Tanh", "Abs", "ProtectedDiv", "ProtectedLog", "ProtectedSqrt", "Variable"};
constexpr std::array<std::string_view, math_codes> math_functions{
    "add", "sub", "mul", "div", "aq", "neg", "inv", "square", "cube", "sin", "cos", "exp", "log", "sqrt",
    "tanh", "abs", "pdiv", "plog", "psqrt", ""};
constexpr std::array<std::size_t, math_codes> math_arities{2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 0};

constexpr std::array<std::string_view, logic_codes> logic_variants{"And", "Or", "Nand", "Nor", "Not", "If", "Input"};
constexpr std::array<std::string_view, logic_codes> logic_functions{"and", "or", "nand", "nor", "not", "if", ""};
constexpr std::array<std::size_t, logic_codes> logic_arities{2, 2, 2, 2, 1, 3, 0};

}  // namespace

std::string_view variant_name(MathCode code) { return math_variants.at(static_cast<std::size_t>(code)); }
std::string_view variant_name(LogicCode code) { return logic_variants.at(static_cast<std::size_t>(code)); }
std::string_view function_name(MathCode code) { return math_functions.at(static_cast<std::size_t>(code)); }
std::string_view function_name(LogicCode code) { return logic_functions.at(static_cast<std::size_t>(code)); }
std::size_t arity(MathCode code) { return math_arities.at(static_cast<std::size_t>(code)); }
std::size_t arity(LogicCode code) { return logic_arities.at(static_cast<std::size_t>(code)); }

std::optional<Math> math_function_index(std::string_view name) {
    // Runs from 0 to 18 and so leaves out Variable, code 19, which needs a variable number that a
    // function name can't give.
    for (std::size_t c = 0; c + 1 < math_codes; ++c)
        if (math_functions[c] == name) return Math::of(static_cast<MathCode>(c));
    return std::nullopt;
}

Error unknown_function(std::string_view name) {
    std::string names;
    for (std::size_t c = 0; c + 1 < math_codes; ++c) {
        if (c > 0) names += ", ";
        names += math_functions[c];
    }
    return Error::invalid_setting("functions", fmt::format("no function {}; the functions are {}", quoted(name), names));
}

}  // namespace quorlane::gp
