/*
 * Runs a formula type F behind the Problem interface: each evaluation checks the genome length,
 * lets F::evaluate fill zeroed constraint storage and return the objective. The fitness paths use
 * stack arrays sized by F's counts and fold them into one violation, while constraints() returns
 * the raw values in vectors. The tolerance set at construction is the one state they share.
 */
#pragma once
// Member definitions of cec2006::Member, included only by the .cpp files that define
// the formulas and instantiate the template for them.

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "internal_failure.hpp"
#include "problems/cec2006/member.hpp"
#include "problems/formula_support.hpp"

namespace quorlane::problems::cec2006 {

template <class F>
Member<F>::Member(double tolerance) requires(has_tolerance) : tolerance_(tolerance) {
    // A NaN, infinite or negative tolerance stops here, before any evaluation can use it.
    if (!valid_tolerance(tolerance)) internal_failure(tolerance_message(tolerance));
}

template <class F>
Real Member<F>::bounds() const {
    return per_gene_bounds(F::ranges());
}

template <class F>
Fitness Member<F>::evaluate(std::span<const double> x) const {
    formula::require_genes(x, F::genes);
    std::array<double, F::inequalities> g{};
    std::array<double, F::equalities> h{};
    const double f = F::evaluate(x.data(), g.data(), h.data());
    return checked_fitness(f, violation(g, h, tolerance_));
}

template <class F>
ConstraintValues Member<F>::constraints(std::span<const double> x) const {
    formula::require_genes(x, F::genes);
    ConstraintValues values{std::vector<double>(F::inequalities), std::vector<double>(F::equalities)};
    F::evaluate(x.data(), values.inequalities.data(), values.equalities.data());
    return values;
}

template <class F>
Fitness Member<F>::evaluate_with(std::span<const double> x, const ExtrasSlices& extras) const {
    if constexpr (has_tolerance) {
        // provides() announces no values for these members, so extras is left unread.
        return evaluate(x);
    } else {
        formula::require_genes(x, F::genes);
        std::array<double, F::inequalities> g{};
        std::array<double, F::equalities> h{};
        const double f = F::evaluate(x.data(), g.data(), h.data());
        if (extras.inequalities) {
            std::span<double> out = *extras.inequalities;
            // The slice must match exactly; the check comes before the copy, which would otherwise
            // run past a shorter slice.
            if (out.size() != F::inequalities) {
                internal_failure(fmt::format("{} writes {} inequality values, not {}", F::name, F::inequalities,
                                             out.size()));
            }
            // Copied even when the evaluation turns out invalid: NaN values included.
            std::copy(g.begin(), g.end(), out.begin());
        }
        return checked_fitness(f, violation(g, h, tolerance_));
    }
}

}  // namespace quorlane::problems::cec2006
