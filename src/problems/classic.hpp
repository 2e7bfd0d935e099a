#pragma once
// The catalogue of the 56 classic benchmark functions, in the order the problem
// registry lists them, with what a problem builder needs to make each one: its name,
// its description tag, its size rule and a constructor.

#include <cstdint>
#include <span>
#include <string_view>

#include "problems/problem.hpp"

namespace quorlane::problems {

struct ClassicFunction {
    std::string_view name;  // the problem's own name, "Sphere"
    std::string_view tag;   // the "type" of its description, "sphere"
    bool scalable;          // takes `dimensions`
    std::uint64_t default_dimensions;  // the registry's size; the fixed gene count otherwise
    std::uint64_t min_dimensions;      // scalable only
    std::uint64_t dimension_multiple;  // scalable only: 4 for Powell, else 1
    // Builds the problem; fixed-dimension functions ignore the argument. A scalable
    // count must satisfy the size rule above (the constructors stop otherwise). Quartic
    // is built noise-free here; its noisy form comes from its own constructor.
    BoxedProblem (*make)(std::uint64_t dimensions);
};

// The 56 functions, registry positions 1 to 56 in order.
std::span<const ClassicFunction> classic_functions();

// The entry whose name or tag is the given text, or null.
const ClassicFunction* find_classic_function(std::string_view name_or_tag);

}  // namespace quorlane::problems
