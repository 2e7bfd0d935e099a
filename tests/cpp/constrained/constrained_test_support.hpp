#pragma once
// Helpers shared by the tests of the constrained problems.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "problems/constrained.hpp"
#include "problems/problem_test_support.hpp"

namespace quorlane::problems::test_support {

inline const ConstrainedFunction& constrained(std::string_view name) {
    const ConstrainedFunction* found = find_constrained_function(name);
    if (found == nullptr) throw std::runtime_error("no constrained function " + std::string(name));
    return *found;
}

// The problem as the registry builds it (tolerance 0.0001 where there is one).
inline BoxedProblem build(std::string_view name) { return make_default(constrained(name)); }

// A point drawn uniformly inside the problem's bounds.
inline std::vector<double> random_inside(const Problem& problem, TestRandom& random) {
    const Real real = problem.bounds();
    std::vector<double> x(real.len());
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = random.uniform(real.bounds()[i].low, real.bounds()[i].high);
    return x;
}

}  // namespace quorlane::problems::test_support
