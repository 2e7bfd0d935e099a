/*
 * Connects a formula type F, used only through its static members, to the Problem interface; the
 * number of genes is the only state. Whether F has its own dimension check, a gradient or a batch
 * form is settled at compile time, and a formula without one takes the general path instead.
 * Single and batch evaluation both turn raw values into a Fitness through unconstrained_fitness.
 */
#pragma once
// Member definitions of ScalableFunction, included only by the .cpp files that define
// formulas and instantiate the template for them.

#include "internal_failure.hpp"
#include "problems/scalable_function.hpp"

namespace quorlane::problems {

template <class F>
ScalableFunction<F>::ScalableFunction(std::uint64_t dimensions) : dimensions_(dimensions) {
    // A formula's own check replaces the general minimum test entirely; min_dimensions is not
    // consulted in that case.
    if constexpr (requires { F::require_dimensions(dimensions); }) {
        F::require_dimensions(dimensions);
    } else {
        problems::require_dimensions(F::name, F::min_dimensions, dimensions);
    }
}

template <class F>
std::string_view ScalableFunction<F>::name() const {
    return F::name;
}

template <class F>
Real ScalableFunction<F>::bounds() const {
    const Bound range = F::range(dimensions_);
    return uniform_bounds(dimensions_, range.low, range.high);
}

template <class F>
Fitness ScalableFunction<F>::evaluate(std::span<const double> x) const {
    return unconstrained_fitness(F::value(x));
}

template <class F>
std::optional<Optimum> ScalableFunction<F>::optimum() const {
    return F::optimum(dimensions_);
}

template <class F>
std::string_view ScalableFunction<F>::reference() const {
    return F::citation.text;
}

template <class F>
std::optional<std::string_view> ScalableFunction<F>::reference_url() const {
    return F::citation.url;
}

template <class F>
Provides ScalableFunction<F>::provides() const {
    return Provides{0, F::has_gradient};
}

template <class F>
Fitness ScalableFunction<F>::evaluate_with(std::span<const double> x, const ExtrasSlices& extras) const {
    // The branch is discarded when has_gradient is false, so such a formula need not define
    // gradient at all.
    if constexpr (F::has_gradient) {
        if (auto gradient = prepare_gradient(x, extras)) F::gradient(x, *gradient);
    }
    return evaluate(x);
}

// A formula with `value_batch(view, values)` computes every point's value with each
// point's operations in the order `value` performs them; the rest go point by point.
template <class F>
void ScalableFunction<F>::evaluate_batch(std::span<const double> genes, std::span<Fitness> out) const {
    const std::size_t count = out.size();
    if constexpr (requires(const BatchView& view, double* values) { F::value_batch(view, values); }) {
        // Returns before the remainder and division below, which would otherwise divide by zero.
        if (count == 0) return;
        QUORLANE_ENSURE(genes.size() % count == 0, "a batch holds every gene of every point");
        const std::size_t n = genes.size() / count;
        if (n > 0) {
            double values[batch_points];
            for (std::size_t start = 0; start < count; start += batch_points) {
                const std::size_t m = count - start < batch_points ? count - start : batch_points;
                // The stride stays at the full count even for a short last block. With 150 points
                // the blocks start at 0, 64 and 128 and hold 64, 64 and 22 points; gene j of point
                // 128 + i is at j * 150 + 128 + i.
                F::value_batch(BatchView{genes.data() + start, count, n, m}, values);
                for (std::size_t i = 0; i < m; ++i) out[start + i] = unconstrained_fitness(values[i]);
            }
            return;
        }
    }
    // Reached by formulas without a batch form, and by points with no genes.
    Problem::evaluate_batch(genes, out);
}

}  // namespace quorlane::problems
