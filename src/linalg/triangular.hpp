#pragma once
// Solves with a lower Cholesky factor L (a row-major n × n slice of exactly n·n values,
// as linalg::cholesky leaves it). Nothing is checked about the values: a zero on the
// diagonal gives infinities or NaN, which propagate into the results. A slice shorter
// than the dimensions is a bug of the caller and throws InternalFailure.

#include <cstddef>
#include <span>

namespace quorlane::linalg {

// b ← L⁻¹·b (forward substitution) on the first n values of b.
void solve_lower(std::span<const double> l, std::size_t n, std::span<double> b);

// b ← L⁻ᵀ·b (back substitution with Lᵀ, column by column) on the first n values of b.
void solve_lower_transposed(std::span<const double> l, std::size_t n, std::span<double> b);

// x ← (L·Lᵀ)⁻¹·x for the n × m row-major matrix x (exactly n·m values), one right-hand
// side per column. Each column gets the same bits as solve_lower followed by
// solve_lower_transposed on that column alone; with the identity in x it leaves the
// inverse of L·Lᵀ.
void cholesky_solve_many(std::span<const double> l, std::size_t n, std::span<double> x, std::size_t m);

// The same operation under the name the model code uses.
inline void solve_lower_many(std::span<const double> l, std::size_t n, std::span<double> x, std::size_t m) {
    cholesky_solve_many(l, n, x, m);
}

}  // namespace quorlane::linalg
