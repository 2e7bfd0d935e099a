#pragma once
// The built-in problems whose genes stand for discrete design variables that their
// formulas round (plate thicknesses in steps, whole numbers of teeth or surfaces), and
// the design a genome stands for, rounded exactly as the problem's evaluation rounds it.

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace quorlane::problems {

struct DesignProblem {
    std::string_view tag;   // the "type" of its description
    std::string_view name;  // its name in messages
    std::size_t genes;
    // The design of a genome of `genes` genes; a gene outside the bounds is rounded
    // all the same, NaN stays NaN.
    std::vector<double> (*design)(std::span<const double> genome);
};

// The pressure vessel, the speed reducer, the disc brake and the multi-objective speed
// reducer.
std::span<const DesignProblem> design_problems();

// The entry of a description tag, or null.
const DesignProblem* find_design_problem(std::string_view tag);

}  // namespace quorlane::problems
