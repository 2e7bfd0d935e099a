/*
 * Evaluates a problem in coordinates turned about a center. A caller's point passes through
 * to_inner before the inner problem sees it; known optima come back through from_inner, and
 * gradients and Jacobians are multiplied by the matrix on their way out. All of this reads the
 * same center_ and row-major matrix_, which no method here modifies after construction.
 */
#include "problems/rotated.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "internal_failure.hpp"
#include "problems/transform.hpp"

namespace quorlane::problems {

// Only the size is checked. That from_inner undoes to_inner also depends on the matrix being
// orthogonal, which the caller has to ensure. The check reads the members because the parameters
// have already been moved from.
Rotated::Rotated(BoxedProblem inner, std::vector<double> center, std::vector<double> matrix, std::uint64_t seed)
    : center_(std::move(center)), matrix_(std::move(matrix)), inner_(std::move(inner)), seed_(seed) {
    QUORLANE_ENSURE(matrix_.size() == center_.size() * center_.size(), "a rotation matrix has n rows of n values");
}

Result<Rotated> Rotated::from_seed(BoxedProblem inner, std::uint64_t seed) {
    // The outer optional reports cancellation and the Result inside it a refusal. With a null flag
    // only the refusal can occur, so the optional is unwrapped and the Result passed on.
    std::optional<Result<Rotated>> rotated = from_seed(std::move(inner), seed, nullptr);
    QUORLANE_ENSURE(rotated.has_value(), "a rotation without a cancel flag is never cancelled");
    return std::move(*rotated);
}

std::optional<Result<Rotated>> Rotated::from_seed(BoxedProblem inner, std::uint64_t seed,
                                                  const std::atomic<bool>* cancel) {
    std::vector<double> center = transform::rotation_center(*inner);
    const std::uint64_t n = center.size();
    // Tested before the matrix is drawn, since its size grows with the square of n: 4097 genes
    // would already need 16,785,409 values, above 2^24 = 16,777,216.
    if (n > transform::max_rotation_genes) {
        return fail(Error::invalid_setting(
            "problem", fmt::format("a rotation of {} genes would need a matrix of {} values, more than 2^24 "
                                   "(at most {} genes)",
                                   n, n * n, transform::max_rotation_genes)));
    }
    std::optional<std::vector<double>> matrix = transform::random_rotation(n, seed, cancel);
    if (!matrix) return std::nullopt;
    return Rotated(std::move(inner), std::move(center), std::move(*matrix), seed);
}

std::vector<double> Rotated::to_inner(std::span<const double> x) const {
    const std::size_t n = center_.size();
    // Genes missing from a short x add nothing to the sums, as if they lay at the center, and
    // surplus ones are ignored; the result has n values either way. For c = (1, 1) and rows (0,
    // -1) and (1, 0), x = (3, 1) gives d = (2, 0) and y = (1, 3).
    const std::size_t m = std::min(x.size(), n);
    std::vector<double> d(m);
    for (std::size_t i = 0; i < m; ++i) d[i] = x[i] - center_[i];
    std::vector<double> y(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double* row = matrix_.data() + i * n;
        double sum = 0.0;
        for (std::size_t k = 0; k < m; ++k) sum += row[k] * d[k];
        y[i] = sum + center_[i];
    }
    return y;
}

std::vector<double> Rotated::from_inner(std::span<const double> s) const {
    const std::size_t n = center_.size();
    const std::size_t m = std::min(s.size(), n);
    std::vector<double> v(m);
    for (std::size_t k = 0; k < m; ++k) v[k] = s[k] - center_[k];
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        double sum = 0.0;
        // Stepping by n walks down column i, which applies the transpose without storing it. With
        // the matrix above, s = (1, 3) gives v = (0, 2) and returns x = (3, 1).
        for (std::size_t k = 0; k < m; ++k) sum += matrix_[k * n + i] * v[k];
        x[i] = center_[i] + sum;
    }
    return x;
}

Fitness Rotated::evaluate(std::span<const double> x) const { return inner_->evaluate(to_inner(x)); }

std::optional<Optimum> Rotated::optimum() const {
    return transform::map_optimum(*inner_, [this](const std::vector<double>& s) { return from_inner(s); });
}

ConstraintValues Rotated::constraints(std::span<const double> x) const { return inner_->constraints(to_inner(x)); }

Fitness Rotated::evaluate_with(std::span<const double> x, const ExtrasSlices& extras) const {
    const std::size_t n = center_.size();
    std::vector<double> inner_gradient;
    std::vector<double> inner_jacobian;
    ExtrasSlices inner_extras;
    if (extras.gradient) {
        if (extras.gradient->size() != n) {
            internal_failure(fmt::format("a gradient has a value per gene: the slice has {} values, the problem {} genes",
                                         extras.gradient->size(), n));
        }
        // The inner gradient needs its own buffer: every output value depends on all n inner
        // values, so rotating in place would overwrite inputs still to be read.
        inner_gradient.assign(n, 0.0);
        inner_extras.gradient = std::span<double>(inner_gradient);
    }
    if (extras.jacobian) {
        // With no genes the remainder would divide by zero, so that case accepts only an empty
        // slice.
        if (n == 0 ? !extras.jacobian->empty() : extras.jacobian->size() % n != 0) {
            internal_failure(fmt::format("a Jacobian has a row of a value per gene for each constraint: "
                                         "the slice has {} values, the problem {} genes",
                                         extras.jacobian->size(), n));
        }
        inner_jacobian.assign(extras.jacobian->size(), 0.0);
        inner_extras.jacobian = std::span<double>(inner_jacobian);
    }
    // Constraint values do not depend on the coordinates used, so the inner problem writes them
    // directly into the caller's buffer.
    inner_extras.inequalities = extras.inequalities;

    const Fitness fitness = inner_->evaluate_with(to_inner(x), inner_extras);

    if (extras.gradient) {
        std::span<double> gradient = *extras.gradient;
        std::fill(gradient.begin(), gradient.end(), 0.0);
        // Adds up the matrix rows weighted by the inner gradient, reading memory in order. The
        // slice is cleared first because the loop accumulates. For rows (0, -1) and (1, 0), an
        // inner gradient (5, 7) becomes (7, -5).
        for (std::size_t l = 0; l < n; ++l) {
            const double* row = matrix_.data() + l * n;
            for (std::size_t k = 0; k < n; ++k) gradient[k] += inner_gradient[l] * row[k];
        }
    }
    if (extras.jacobian && n > 0) {
        std::span<double> jacobian = *extras.jacobian;
        const std::size_t rows = jacobian.size() / n;
        // Each constraint's row is rotated on its own, just like a gradient.
        for (std::size_t o = 0; o < rows; ++o) {
            double* out = jacobian.data() + o * n;
            const double* in = inner_jacobian.data() + o * n;
            std::fill(out, out + n, 0.0);
            for (std::size_t l = 0; l < n; ++l) {
                const double* row = matrix_.data() + l * n;
                for (std::size_t k = 0; k < n; ++k) out[k] += in[l] * row[k];
            }
        }
    }
    return fitness;
}

}  // namespace quorlane::problems
