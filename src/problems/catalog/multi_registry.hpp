#pragma once
// The registry of the built-in multi-objective problems for M objectives: the problems
// of one objective count, then the scalable families, then DC-DTLZ, each with fixed
// default parameters. Each row is a description; rows whose problem has not landed yet
// are kept in place and skipped by the lists below.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "problems/catalog/multi_description.hpp"

namespace quorlane::problems {

// Every row for M (2 to 6) in registry order, landed or not: 79, 47, 35, 38, 35 rows.
std::vector<MultiConfig> multi_registry_rows(std::uint64_t objectives);

// The names of the landed problems for M in registry order, built without any problem.
std::vector<std::string_view> multi_registry_names(std::uint64_t objectives);

// The landed problems for M, newly built, in registry order.
template <std::size_t M>
std::vector<multi::problems::BoxedMultiProblem<Real, M>> multi_registry();

extern template std::vector<multi::problems::BoxedMultiProblem<Real, 2>> multi_registry<2>();
extern template std::vector<multi::problems::BoxedMultiProblem<Real, 3>> multi_registry<3>();
extern template std::vector<multi::problems::BoxedMultiProblem<Real, 4>> multi_registry<4>();
extern template std::vector<multi::problems::BoxedMultiProblem<Real, 5>> multi_registry<5>();
extern template std::vector<multi::problems::BoxedMultiProblem<Real, 6>> multi_registry<6>();

}  // namespace quorlane::problems
