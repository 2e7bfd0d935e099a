/*
 * Solves systems in place with a lower triangular factor stored by rows, overwriting the
 * right-hand side with the solution. The single-vector solves run forward with the factor or
 * backward with its transpose, and the many-column version does both passes on whole rows. Entries
 * above the diagonal are never read.
 */
#include "linalg/triangular.hpp"

#include "linalg/shape.hpp"

namespace quorlane::linalg {
namespace {

// row ← row − factor·source over m values.
void subtract_scaled(double* row, const double* source, double factor, std::size_t m) {
    for (std::size_t c = 0; c < m; ++c) row[c] -= factor * source[c];
}

// Multiplying by a reciprocal instead would round twice and could change the last bits.
void divide(double* row, double divisor, std::size_t m) {
    for (std::size_t c = 0; c < m; ++c) row[c] /= divisor;
}

}  // namespace

void solve_lower(std::span<const double> l, std::size_t n, std::span<double> b) {
    detail::check_matrix("linalg::solve_lower", "l", l.size(), n, n);
    detail::check_vector("linalg::solve_lower", "b", b.size(), n);
    const double* L = l.data();
    double* x = b.data();
    std::size_t i = 0;
    // Two rows at a time: their sums over the columns both know are independent
    // chains, each still added in column order.
    for (; i + 1 < n; i += 2) {
        const double* r0 = L + i * n;
        const double* r1 = r0 + n;
        // Both sums start from the original right-hand side, before x[i] is overwritten below.
        double t0 = x[i], t1 = x[i + 1];
        for (std::size_t j = 0; j < i; ++j) {
            t0 -= r0[j] * x[j];
            t1 -= r1[j] * x[j];
        }
        t0 /= r0[i];
        x[i] = t0;
        // Row i + 1 also needs the x[i] just solved, so this term comes last. With rows (2, 0) and
        // (1, 4) and b = (6, 11), t0 is 3, then t1 is 11 − 3 = 8 and x[1] is 2.
        t1 -= r1[i] * t0;
        x[i + 1] = t1 / r1[i + 1];
    }
    // An odd n leaves one row over: for n = 3 the pairs cover rows 0 and 1.
    if (i < n) {
        const double* r = L + i * n;
        double t = x[i];
        for (std::size_t j = 0; j < i; ++j) t -= r[j] * x[j];
        x[i] = t / r[i];
    }
}

void solve_lower_transposed(std::span<const double> l, std::size_t n, std::span<double> b) {
    detail::check_matrix("linalg::solve_lower_transposed", "l", l.size(), n, n);
    detail::check_vector("linalg::solve_lower_transposed", "b", b.size(), n);
    const double* L = l.data();
    double* x = b.data();
    // The test decrements i after comparing, so the unsigned index stops cleanly at 0 and n = 0
    // does nothing.
    for (std::size_t i = n; i-- > 0;) {
        const double* r = L + i * n;
        double t = x[i] / r[i];
        x[i] = t;
        subtract_scaled(x, r, t, i);
    }
}

void cholesky_solve_many(std::span<const double> l, std::size_t n, std::span<double> x, std::size_t m) {
    detail::check_matrix("linalg::cholesky_solve_many", "l", l.size(), n, n);
    detail::check_matrix("linalg::cholesky_solve_many", "x", x.size(), n, m);
    const double* L = l.data();
    double* X = x.data();
    for (std::size_t i = 0; i < n; ++i) {
        double* row = X + i * m;
        for (std::size_t j = 0; j < i; ++j) subtract_scaled(row, X + j * m, L[i * n + j], m);
        divide(row, L[i * n + i], m);
    }
    // Row h is final once divided, because the rows below it have already subtracted their shares.
    for (std::size_t h = n; h-- > 0;) {
        double* row = X + h * m;
        divide(row, L[h * n + h], m);
        for (std::size_t i = 0; i < h; ++i) subtract_scaled(X + i * m, row, L[h * n + i], m);
    }
}

}  // namespace quorlane::linalg
