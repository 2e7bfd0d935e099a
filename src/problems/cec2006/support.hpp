#pragma once
// Helpers of the member formulas: powers with a fixed integer exponent, each formed
// from the term before a coefficient multiplies it, in one fixed order so that values
// agree bit for bit everywhere; shared gene ranges; and the optimum record shapes.

#include <array>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "genome/bound.hpp"
#include "problems/cec2006/member.hpp"
#include "problems/problem_records.hpp"

namespace quorlane::problems::cec2006 {

inline double sq(double t) { return t * t; }
inline double cube(double t) { return (t * t) * t; }
inline double fourth(double t) { return sq(t) * sq(t); }
inline double sixth(double t) { return fourth(t) * sq(t); }

template <std::size_t N>
constexpr std::array<Bound, N> same_range(double low, double high) {
    std::array<Bound, N> out{};
    for (Bound& b : out) b = Bound{low, high};
    return out;
}

inline Optimum one_solution(double value, std::vector<double> solution, bool proven) {
    return Optimum{value, {std::move(solution)}, proven};
}

// Only the default tolerance has a stored best point: the stored points satisfy their
// equalities to about that tolerance and no closer.
inline std::optional<Optimum> stored_for_default(double tolerance, double value, std::vector<double> solution) {
    if (tolerance != default_tolerance) return std::nullopt;
    return one_solution(value, std::move(solution), false);
}

// The tolerance an optimum computed from it relaxes the equalities by: -0 and 0 both
// mean none.
inline double relaxation(double tolerance) { return tolerance > 0.0 ? tolerance : 0.0; }

}  // namespace quorlane::problems::cec2006
