#pragma once
// Matrix-vector product on a row-major slice.

#include <cstddef>
#include <span>

namespace quorlane::linalg {

// y ← alpha·a·x + beta·y for the rows × columns matrix a (exactly rows·columns values),
// x of at least `columns` values and y of at least `rows` values (the first `rows` are
// written). Each row sums (a[r][j]·alpha)·x[j] in column order, starting from beta·y[r],
// or from 0 when beta is 0 (then y is not read, so NaN there does not propagate; a NaN
// beta counts as non-zero). Shorter slices throw InternalFailure.
void gemv(std::size_t rows, std::size_t columns, double alpha, std::span<const double> a, std::span<const double> x,
          double beta, std::span<double> y);

}  // namespace quorlane::linalg
