/*
 * Turns the static members of a formula type into the virtual methods of a Problem. Evaluation
 * checks the genome's length, hands the formula a raw pointer and passes the number through the
 * common result rule. When extras are wanted, the gradient is written first and the plain
 * evaluation then gives the fitness, so both paths return the same result.
 */
#pragma once
// Member definitions of FixedFunction, included only by the .cpp files that define
// formulas and instantiate the template for them.

#include <array>
#include <cstddef>

#include "problems/fixed_function.hpp"
#include "problems/formula_support.hpp"

namespace quorlane::problems {

// N genes sharing one range.
template <std::size_t N>
constexpr std::array<Bound, N> same_range(double low, double high) {
    std::array<Bound, N> ranges{};
    for (Bound& b : ranges) b = Bound{low, high};
    return ranges;
}

template <class F>
std::string_view FixedFunction<F>::name() const {
    return F::name;
}

template <class F>
Real FixedFunction<F>::bounds() const {
    return per_gene_bounds(F::ranges);
}

template <class F>
Fitness FixedFunction<F>::evaluate(std::span<const double> x) const {
    // Must come first, because the raw pointer carries no length. A longer genome passes.
    formula::require_genes(x, F::ranges.size());
    return unconstrained_fitness(F::value(x.data()));
}

template <class F>
std::optional<Optimum> FixedFunction<F>::optimum() const {
    return F::optimum();
}

template <class F>
std::string_view FixedFunction<F>::reference() const {
    return F::citation.text;
}

template <class F>
std::optional<std::string_view> FixedFunction<F>::reference_url() const {
    return F::citation.url;
}

template <class F>
Provides FixedFunction<F>::provides() const {
    return Provides{0, F::has_gradient};
}

template <class F>
Fitness FixedFunction<F>::evaluate_with(std::span<const double> x, const ExtrasSlices& extras) const {
    // A formula with has_gradient false need not define gradient at all, since this branch is then
    // discarded.
    if constexpr (F::has_gradient) {
        formula::require_genes(x, F::ranges.size());
        if (auto gradient = prepare_gradient(x, extras)) F::gradient(x.data(), gradient->data());
    }
    return evaluate(x);
}

}  // namespace quorlane::problems
