#pragma once
// Small primitive sets the GP tests share.

#include <string>
#include <vector>

#include "gp/primitives.hpp"

namespace quorlane::gp::testing {

using Set = PrimitiveSet<trees::Op>;
using P = Primitive<trees::Op>;

inline trees::Op user(std::uint32_t k) { return trees::User{k}; }
inline std::vector<Type> ts(std::initializer_list<std::uint16_t> list) {
    std::vector<Type> out;
    for (const auto t : list) out.push_back(Type{t});
    return out;
}

inline Constants uniform(double low, double high) { return *Constants::uniform(low, high); }
inline Constants integers(std::int64_t low, std::int64_t high) { return *Constants::integers(low, high); }

// "real" with add, sub, mul (two arguments), neg (one), the variables x and y, and
// optional constants.
inline Set arithmetic(std::optional<Constants> constants = std::nullopt) {
    std::vector<Math> fs{Math::of(MathCode::Add), Math::of(MathCode::Sub), Math::of(MathCode::Mul),
                         Math::of(MathCode::Neg)};
    std::vector<std::string> vars{"x", "y"};
    return to_general(*math_set(fs, vars, std::move(constants)));
}

}  // namespace quorlane::gp::testing
