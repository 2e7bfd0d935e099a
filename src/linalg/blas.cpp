/*
 * Computes a scaled matrix-vector product by taking rows in groups of four, then the leftover rows
 * singly. Lengths are checked before any element is read or written. Both loops use the same start
 * value and term order, so a row's place in the grouping does not change its arithmetic.
 */
#include "linalg/blas.hpp"

#include "linalg/shape.hpp"

namespace quorlane::linalg {

void gemv(std::size_t rows, std::size_t columns, double alpha, std::span<const double> a, std::span<const double> x,
          double beta, std::span<double> y) {
    detail::check_matrix("linalg::gemv", "a", a.size(), rows, columns);
    detail::check_vector("linalg::gemv", "x", x.size(), columns);
    detail::check_vector("linalg::gemv", "y", y.size(), rows);
    const double* A = a.data();
    const double* v = x.data();
    double* out = y.data();
    bool from_y = beta != 0.0;
    std::size_t r = 0;
    // Four rows side by side: four independent sums, each in column order.
    for (; r + 4 <= rows; r += 4) {
        const double* a0 = A + r * columns;
        const double* a1 = a0 + columns;
        const double* a2 = a1 + columns;
        const double* a3 = a2 + columns;
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
        if (from_y) {
            s0 = beta * out[r];
            s1 = beta * out[r + 1];
            s2 = beta * out[r + 2];
            s3 = beta * out[r + 3];
        }
        for (std::size_t j = 0; j < columns; ++j) {
            double xj = v[j];
            s0 += (a0[j] * alpha) * xj;
            s1 += (a1[j] * alpha) * xj;
            s2 += (a2[j] * alpha) * xj;
            s3 += (a3[j] * alpha) * xj;
        }
        // Stored before the next group is read, so y must not overlap a or x.
        out[r] = s0;
        out[r + 1] = s1;
        out[r + 2] = s2;
        out[r + 3] = s3;
    }
    // With 6 rows, the loop above handles 0 to 3 and this one 4 and 5. With no columns, a row is
    // just its start value.
    for (; r < rows; ++r) {
        const double* ar = A + r * columns;
        double s = from_y ? beta * out[r] : 0.0;
        for (std::size_t j = 0; j < columns; ++j) s += (ar[j] * alpha) * v[j];
        out[r] = s;
    }
}

}  // namespace quorlane::linalg
