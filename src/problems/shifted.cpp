/*
 * Evaluates a problem at a point moved back by a fixed shift, and moves known optima forward by
 * the same amount. from_seed draws the shift reproducibly from the seed; afterwards the methods
 * here only read it.
 */
#include "problems/shifted.hpp"

#include <algorithm>
#include <utility>

#include "problems/transform.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::problems {

Shifted::Shifted(BoxedProblem inner, std::vector<double> shift, std::uint64_t seed)
    : shift_(std::move(shift)), inner_(std::move(inner)), seed_(seed) {}

Shifted Shifted::from_seed(BoxedProblem inner, std::uint64_t seed) {
    // Bounds and center are read here because inner is moved into the result at the end.
    const Real bounds = inner->bounds();
    const std::vector<double> center = transform::rotation_center(*inner);
    StreamRng rng = StreamRng::seed_from_u64(seed).child_stream(1);
    const std::size_t n = std::min(bounds.len(), center.size());
    std::vector<double> shift;
    shift.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Bound& bound = bounds.bounds()[i];
        const double u = rng.next_f64();
        // For a range of -100 to 100, a center of 10 and u = 0.25, the factor is 0.3, the target
        // is -40 and the shift is -50.
        shift.push_back(((u * 0.8 + 0.1) * (bound.high - bound.low) + bound.low) - center[i]);
    }
    return Shifted(std::move(inner), std::move(shift), seed);
}

std::vector<double> Shifted::to_inner(std::span<const double> x) const {
    const std::size_t n = std::min(x.size(), shift_.size());
    std::vector<double> y(n);
    for (std::size_t i = 0; i < n; ++i) y[i] = x[i] - shift_[i];
    return y;
}

Fitness Shifted::evaluate(std::span<const double> x) const { return inner_->evaluate(to_inner(x)); }

std::optional<Optimum> Shifted::optimum() const {
    return transform::map_optimum(*inner_, [this](const std::vector<double>& s) {
        const std::size_t n = std::min(s.size(), shift_.size());
        std::vector<double> x(n);
        for (std::size_t i = 0; i < n; ++i) x[i] = s[i] + shift_[i];
        return x;
    });
}

ConstraintValues Shifted::constraints(std::span<const double> x) const { return inner_->constraints(to_inner(x)); }

Fitness Shifted::evaluate_with(std::span<const double> x, const ExtrasSlices& extras) const {
    // Subtracting a constant has the identity as its derivative, so the caller's buffers can be
    // filled by the inner problem directly.
    return inner_->evaluate_with(to_inner(x), extras);
}

}  // namespace quorlane::problems
