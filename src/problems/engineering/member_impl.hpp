/*
 * Supplies the bodies of Member<F>, where one call of F::evaluate gives the objective and fills
 * the inequality values. The evaluating methods check the genome length first, since F receives a
 * bare pointer. evaluate and evaluate_with then fold the values into a violation and pair it with
 * the objective, while constraints drops the objective and returns the values. No state is kept
 * between calls.
 */
#pragma once
// Member definitions of engineering::Member, included only by the .cpp files that
// define the formulas and instantiate the template for them.

#include <algorithm>

#include <fmt/format.h>

#include "internal_failure.hpp"
#include "problems/engineering/member.hpp"
#include "problems/formula_support.hpp"
#include "problems/violation.hpp"

namespace quorlane::problems::engineering {

template <class F>
Real Member<F>::bounds() const {
    return per_gene_bounds(F::ranges());
}

template <class F>
Fitness Member<F>::evaluate(std::span<const double> x) const {
    formula::require_genes(x, F::genes);
    std::array<double, F::inequalities> g{};
    const double f = F::evaluate(x.data(), g.data());
    return checked_fitness(f, constraint_violation(g, {}, 0.0));
}

template <class F>
ConstraintValues Member<F>::constraints(std::span<const double> x) const {
    formula::require_genes(x, F::genes);
    ConstraintValues values{std::vector<double>(F::inequalities), {}};
    F::evaluate(x.data(), values.inequalities.data());
    return values;
}

template <class F>
Fitness Member<F>::evaluate_with(std::span<const double> x, const ExtrasSlices& extras) const {
    formula::require_genes(x, F::genes);
    std::array<double, F::inequalities> g{};
    const double f = F::evaluate(x.data(), g.data());
    if (extras.inequalities) {
        std::span<double> out = *extras.inequalities;
        // The copy below takes its length from g, so a slice of another size would be overrun or
        // left partly unwritten.
        if (out.size() != F::inequalities) {
            internal_failure(
                fmt::format("{} writes {} inequality values, not {}", F::name, F::inequalities, out.size()));
        }
        std::copy(g.begin(), g.end(), out.begin());
    }
    return checked_fitness(f, constraint_violation(g, {}, 0.0));
}

}  // namespace quorlane::problems::engineering
