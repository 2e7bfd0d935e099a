#pragma once
// The catalogue of the 32 constrained real-coded problems, in the order the problem
// registry lists them after the classic functions: G01 to G24, then the eight
// engineering design problems. Each entry has what a problem builder needs: the name,
// the description tag, whether it takes an equality tolerance, and a constructor.

#include <span>
#include <string_view>

#include "problems/integer_problem.hpp"
#include "problems/problem.hpp"

namespace quorlane::problems {

struct ConstrainedFunction {
    std::string_view name;  // the problem's own name, "G03", "WeldedBeam"
    std::string_view tag;   // the "type" of its description, "g03", "welded_beam"
    bool takes_tolerance;   // the 11 CEC 2006 members with equality constraints
    // Builds the problem. Members with a tolerance need a valid one (finite, at least
    // 0: cec2006::valid_tolerance; a broken invariant otherwise); the others ignore it.
    BoxedProblem (*make)(double tolerance);
};

// The 32 problems, registry positions 57 to 88 in order.
std::span<const ConstrainedFunction> constrained_functions();

// The entry whose name or tag is the given text, or null.
const ConstrainedFunction* find_constrained_function(std::string_view name_or_tag);

// The registry's form of an entry: members with equality constraints get the default
// tolerance 0.0001.
BoxedProblem make_default(const ConstrainedFunction& entry);

// The integer gear train, "GearTrain", tag "gear_train"; not in the registry.
inline constexpr std::string_view gear_train_tag = "gear_train";
BoxedIntegerProblem make_gear_train();

}  // namespace quorlane::problems
