#pragma once
// Eigen decomposition of a dense symmetric matrix (Householder tridiagonalisation, then
// the implicit QL iteration), and the transposition of a row-major matrix.

#include <cstddef>
#include <expected>
#include <span>
#include <vector>

namespace quorlane::linalg {

// Eigenvalue k belongs to the eigenvector in vectors[k·n … k·n + n − 1] (row k, not
// column k). The pairs come in the routine's own order, not sorted, and the vectors
// carry no sign normalisation.
struct EigenDecomposition {
    std::vector<double> values;
    std::vector<double> vectors;
};

// The QL iteration for eigenvalue `index` (in the routine's order) did not meet its
// convergence test within 100 iterations; the pairs would be unreliable.
struct NotConverged {
    std::size_t index;
    friend bool operator==(const NotConverged&, const NotConverged&) = default;
};

// All eigenpairs of the symmetric n × n row-major matrix a (exactly n·n values; a
// shorter or longer slice throws InternalFailure). Only the diagonal and the upper
// triangle are read; a is not changed. n = 0 gives two empty vectors. NaN in the
// input gives NaN in the output (or NotConverged when it stalls the iteration).
std::expected<EigenDecomposition, NotConverged> symmetric_eigen(std::span<const double> a, std::size_t n);

// Column 0 of the row-major matrix (rows in order), then column 1, and so on; an
// incomplete last row leaves the later columns one value shorter. An empty slice or
// zero columns gives an empty vector.
std::vector<double> transpose(std::span<const double> values, std::size_t columns);

}  // namespace quorlane::linalg
