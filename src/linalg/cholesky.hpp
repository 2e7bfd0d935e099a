#pragma once
// Folder linalg/ (layer 1, model): dense linear algebra (BLAS-like kernels,
// Cholesky, triangular solves, the symmetric eigen decomposition). Uses the base layer.
//
// Lower Cholesky factorisation A = L·Lᵀ of dense symmetric matrices, in place.
//
// Matrices are row-major slices of exactly n·n doubles, element (r, c) at r·n + c.
// Only the lower triangle and the diagonal are read. After success L fills the lower
// triangle and the diagonal, and the strict upper triangle holds +0.0.
//
// Every element receives its updates one at a time in increasing column order, each
// an IEEE multiplication followed by an IEEE subtraction, so the blocked, the
// unblocked and the parallel paths give the same bits for any thread count.
//
// A slice whose length does not match n, or a block of more than 256 rows, is a bug of
// the caller: it throws InternalFailure and touches nothing.

#include <cstddef>
#include <expected>
#include <optional>
#include <span>

namespace quorlane::linalg {

// A refused pivot: not in (0, +inf). The column counts from 0 in the whole matrix.
struct NotPositiveDefinite {
    std::size_t column;
    friend bool operator==(const NotPositiveDefinite&, const NotPositiveDefinite&) = default;
};

// Success, or the column whose pivot was refused. After a failure the matrix is partly
// overwritten (finished columns hold the factor, later ones partial updates) and its
// strict upper triangle is not zeroed: retry only from a fresh copy.
using Factorisation = std::expected<void, NotPositiveDefinite>;

// The unblocked routine keeps one column of its block in a stack buffer of this size.
inline constexpr std::size_t unblocked_max_rows = 256;

// Factorises a (n·n values) in place. Up to 128 rows column by column without heap
// allocation; above, in blocks of 128 columns, with the row work below a block spread
// over the worker pool while 256 or more rows remain below it.
Factorisation cholesky(std::span<double> a, std::size_t n);

// Factorises the diagonal block of rows and columns start … end − 1 of the n × n matrix
// a in place, reading and writing only inside the block (the strict upper triangle of
// the block is neither read nor zeroed). Needs start ≤ end ≤ n and at most 256 rows.
Factorisation cholesky_unblocked(std::span<double> a, std::size_t n, std::size_t start, std::size_t end);

// Factorises a + jitter·I into out for jitter = 0, then 1e-10·scale, growing tenfold
// while it stays at most scale (with scale 1: twelve attempts, 0 … 1.0). Returns the
// jitter of the first success, or nothing (out then holds the last failed attempt).
// a is read only; out must have a's length. n = 0 copies nothing and returns 0.
std::optional<double> cholesky_jittered(std::span<const double> a, std::span<double> out, std::size_t n,
                                        double scale);

}  // namespace quorlane::linalg
