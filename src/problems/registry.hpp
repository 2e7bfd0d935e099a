#pragma once
// The registry of the built-in single-objective problems on real genomes: the 56
// classic functions, then G01 to G24 and the eight engineering designs, each with its
// default size and settings. The single place where those defaults are fixed.

#include <cstddef>
#include <string_view>
#include <vector>

#include "problems/problem.hpp"

namespace quorlane::problems {

inline constexpr std::size_t registry_size = 88;

// The problems' names in registry order, built without making any problem.
std::vector<std::string_view> registry_names();

// Entry `position` (0 to 87) with its default size; a position past the end is a
// broken invariant.
BoxedProblem make_registered(std::size_t position);

// All 88, newly built, in registry order.
std::vector<BoxedProblem> all();

}  // namespace quorlane::problems
