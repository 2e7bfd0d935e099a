/*
 * Builds the built-in problems from two tables, with one position running across both: first the
 * classic functions, then the constrained ones. The list of names and the list of problems follow
 * that same order, so an index into one fits the other.
 */
#include "problems/registry.hpp"

#include "internal_failure.hpp"
#include "problems/classic.hpp"
#include "problems/constrained.hpp"

namespace quorlane::problems {

static_assert(registry_size == 56 + 32);

std::vector<std::string_view> registry_names() {
    std::vector<std::string_view> names;
    names.reserve(registry_size);
    for (const ClassicFunction& entry : classic_functions()) names.push_back(entry.name);
    for (const ConstrainedFunction& entry : constrained_functions()) names.push_back(entry.name);
    return names;
}

BoxedProblem make_registered(std::size_t position) {
    const auto classic = classic_functions();
    const auto constrained = constrained_functions();
    // Checked before any lookup, because the index into the second table stays in range only if
    // both sizes add up to registry_size.
    QUORLANE_ENSURE(classic.size() + constrained.size() == registry_size, "the registry lists 88 problems");
    if (position < classic.size()) {
        const ClassicFunction& entry = classic[position];
        return entry.make(entry.default_dimensions);
    }
    QUORLANE_ENSURE(position < registry_size, "a registry position is below 88");
    // Positions continue after the classic table: with 56 classic entries, position 60 is
    // constrained entry 4.
    return make_default(constrained[position - classic.size()]);
}

std::vector<BoxedProblem> all() {
    std::vector<BoxedProblem> problems;
    problems.reserve(registry_size);
    for (std::size_t position = 0; position < registry_size; ++position) problems.push_back(make_registered(position));
    return problems;
}

}  // namespace quorlane::problems
