#include "linalg/cholesky.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <fmt/format.h>

#include "internal_failure.hpp"
#include "linalg/lanes.hpp"
#include "linalg/shape.hpp"
#include "pool.hpp"

namespace quorlane::linalg {
namespace {

using detail::lanes;
using detail::load;
using detail::Narrow;
using detail::splat;
using detail::store;
using detail::Wide;

constexpr std::size_t block = 128;
// Below a block, the row work goes to the pool only when at least this many rows
// remain, so that small and medium matrices never pay for task dispatch.
constexpr std::size_t pool_rows = 256;
constexpr std::size_t panel_task_rows = 8;
constexpr std::size_t trailing_task_rows = 32;

// NaN fails both comparisons, so it is refused with the zeros, negatives and infinities.
bool accepted_pivot(double v) { return v > 0.0 && v < std::numeric_limits<double>::infinity(); }

std::unexpected<NotPositiveDefinite> refused(std::size_t column) {
    return std::unexpected(NotPositiveDefinite{column});
}

template <class V>
QUORLANE_LANES_INLINE Factorisation unblocked(double* a, std::size_t n, std::size_t start, std::size_t end) {
    constexpr std::size_t L = lanes<V>;
    // Column d of the block, below the diagonal, read contiguously by the update.
    double column[unblocked_max_rows];
    for (std::size_t d = start; d < end; ++d) {
        double v = a[d * n + d];
        if (!accepted_pivot(v)) return refused(d);
        double root = std::sqrt(v);
        a[d * n + d] = root;
        for (std::size_t i = d + 1; i < end; ++i) {
            double x = a[i * n + d] / root;
            a[i * n + d] = x;
            column[i - start] = x;
        }
        for (std::size_t k = d + 1; k < end; ++k) {
            double lk = column[k - start];
            V lv = splat<V>(lk);
            double* row = a + k * n + (d + 1);
            const double* l = column + (d + 1 - start);
            std::size_t count = k - d, c = 0;
            for (; c + L <= count; c += L) store<V>(row + c, load<V>(row + c) - lv * load<V>(l + c));
            for (; c < count; ++c) row[c] -= lk * l[c];
        }
    }
    return {};
}

Factorisation unblocked_narrow(double* a, std::size_t n, std::size_t start, std::size_t end) {
    return unblocked<Narrow>(a, n, start, end);
}

QUORLANE_WIDE_TARGET Factorisation unblocked_wide(double* a, std::size_t n, std::size_t start, std::size_t end) {
    return unblocked<Wide>(a, n, start, end);
}

Factorisation unblocked(double* a, std::size_t n, std::size_t start, std::size_t end) {
    return detail::wide_lanes() ? unblocked_wide(a, n, start, end) : unblocked_narrow(a, n, start, end);
}

void zero_strict_upper(double* a, std::size_t n) {
    for (std::size_t r = 0; r + 1 < n; ++r) std::fill(a + r * n + r + 1, a + r * n + n, 0.0);
}

// X·L11ᵀ = A21 for the rows [begin, end) below the block [d, d + w), with L11 read from
// the transposed copy `diag` (row i holds column i from the diagonal down); then packs
// the solved rows into the panel, four rows side by side per column.
template <class V>
QUORLANE_LANES_INLINE void solve_panel_rows(double* a, std::size_t n, std::size_t d, std::size_t w,
                                            std::size_t e, const double* diag, double* panel, std::size_t begin,
                                            std::size_t end) {
    constexpr std::size_t L = lanes<V>;
    for (std::size_t r = begin; r < end; ++r) {
        double* x = a + (e + r) * n + d;
        for (std::size_t i = 0; i < w; ++i) {
            const double* li = diag + i * block;
            double xi = x[i] / li[i];
            x[i] = xi;
            std::size_t j = i + 1;
            V xv = splat<V>(xi);
            for (; j + L <= w; j += L) store<V>(x + j, load<V>(x + j) - load<V>(li + j) * xv);
            for (; j < w; ++j) x[j] -= li[j] * xi;
        }
    }
    // Tasks start at multiples of 8 rows, so each packs whole groups of four.
    std::size_t below = n - e;
    for (std::size_t g = begin / 4; g * 4 < end; ++g) {
        double* group = panel + g * w * 4;
        for (std::size_t t = 0; t < 4; ++t) {
            std::size_t r = g * 4 + t;
            if (r < below) {
                const double* x = a + (e + r) * n + d;
                for (std::size_t k = 0; k < w; ++k) group[k * 4 + t] = x[k];
            } else {
                for (std::size_t k = 0; k < w; ++k) group[k * 4 + t] = 0.0;
            }
        }
    }
}

// One 4 × 4 tile of A22 ← A22 − L21·L21ᵀ: rows r0 … r0 + 3 against columns c0 … c0 + 3,
// subtracting the w products of each element one at a time in column order. The
// sixteen sums stay in registers.
template <class V>
QUORLANE_LANES_INLINE void trailing_tile(double* a, std::size_t n, std::size_t r0, std::size_t c0,
                                         const double* rows, const double* columns, std::size_t w) {
    constexpr std::size_t L = lanes<V>, per_row = 4 / L;
    double start[4][4];
    bool whole = r0 + 4 <= n;  // then c0 + 4 <= n too, as c0 <= r0
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j)
            start[i][j] = whole || (r0 + i < n && c0 + j < n) ? a[(r0 + i) * n + c0 + j] : 0.0;
    V sum[4][per_row];
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t h = 0; h < per_row; ++h) sum[i][h] = load<V>(start[i] + h * L);
    for (std::size_t k = 0; k < w; ++k) {
        V c[per_row];
        for (std::size_t h = 0; h < per_row; ++h) c[h] = load<V>(columns + k * 4 + h * L);
        const double* r = rows + k * 4;
        for (std::size_t i = 0; i < 4; ++i) {
            V x = splat<V>(r[i]);
            for (std::size_t h = 0; h < per_row; ++h) sum[i][h] -= x * c[h];
        }
    }
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t h = 0; h < per_row; ++h) store<V>(start[i] + h * L, sum[i][h]);
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j)
            if (whole || (r0 + i < n && c0 + j < n)) a[(r0 + i) * n + c0 + j] = start[i][j];
}

// The trailing update of the rows [begin, end) below the block (offsets from e). A tile
// on the diagonal also writes above it; those values are never read again and the
// strict upper triangle is zeroed at the end.
template <class V>
QUORLANE_LANES_INLINE void update_trailing_rows(double* a, std::size_t n, std::size_t w, std::size_t e,
                                                const double* panel, std::size_t begin, std::size_t end) {
    std::size_t first = begin / 4, last = (end + 3) / 4;
    // Column groups outside, so one group of the panel serves all the task's rows.
    for (std::size_t gc = 0; gc < last; ++gc) {
        const double* columns = panel + gc * w * 4;
        for (std::size_t gr = first > gc ? first : gc; gr < last; ++gr)
            trailing_tile<V>(a, n, e + gr * 4, e + gc * 4, panel + gr * w * 4, columns, w);
    }
}

void solve_panel_narrow(double* a, std::size_t n, std::size_t d, std::size_t w, std::size_t e, const double* diag,
                        double* panel, std::size_t begin, std::size_t end) {
    solve_panel_rows<Narrow>(a, n, d, w, e, diag, panel, begin, end);
}

QUORLANE_WIDE_TARGET void solve_panel_wide(double* a, std::size_t n, std::size_t d, std::size_t w, std::size_t e,
                                           const double* diag, double* panel, std::size_t begin, std::size_t end) {
    solve_panel_rows<Wide>(a, n, d, w, e, diag, panel, begin, end);
}

void update_trailing_narrow(double* a, std::size_t n, std::size_t w, std::size_t e, const double* panel,
                            std::size_t begin, std::size_t end) {
    update_trailing_rows<Narrow>(a, n, w, e, panel, begin, end);
}

QUORLANE_WIDE_TARGET void update_trailing_wide(double* a, std::size_t n, std::size_t w, std::size_t e,
                                               const double* panel, std::size_t begin, std::size_t end) {
    update_trailing_rows<Wide>(a, n, w, e, panel, begin, end);
}

template <class F>
void over_row_chunks(std::size_t rows, std::size_t chunk, bool on_pool, F&& body) {
    if (on_pool) {
        pool::parallel_for_chunks(rows, chunk, body);
        return;
    }
    for (std::size_t begin = 0; begin < rows; begin += chunk) body(begin, std::min(rows, begin + chunk));
}

Factorisation blocked(double* a, std::size_t n) {
    std::vector<double> panel(block * ((n + 3) / 4) * 4, 0.0);
    std::vector<double> diag(block * block, 0.0);
    for (std::size_t d = 0; d < n; d += block) {
        std::size_t e = std::min(n, d + block);
        std::size_t w = e - d;
        if (Factorisation f = unblocked(a, n, d, e); !f) return f;
        if (e == n) break;
        for (std::size_t i = 0; i < w; ++i)
            for (std::size_t j = i; j < w; ++j) diag[i * block + j] = a[(d + j) * n + d + i];
        std::size_t below = n - e;
        bool on_pool = below >= pool_rows;
        bool wide = detail::wide_lanes();
        over_row_chunks(below, panel_task_rows, on_pool, [&](std::size_t begin, std::size_t end) {
            if (wide)
                solve_panel_wide(a, n, d, w, e, diag.data(), panel.data(), begin, end);
            else
                solve_panel_narrow(a, n, d, w, e, diag.data(), panel.data(), begin, end);
        });
        over_row_chunks(below, trailing_task_rows, on_pool, [&](std::size_t begin, std::size_t end) {
            if (wide)
                update_trailing_wide(a, n, w, e, panel.data(), begin, end);
            else
                update_trailing_narrow(a, n, w, e, panel.data(), begin, end);
        });
    }
    return {};
}

}  // namespace

Factorisation cholesky(std::span<double> a, std::size_t n) {
    detail::check_matrix("linalg::cholesky", "a", a.size(), n, n);
    if (n == 0) return {};
    Factorisation f = n <= block ? unblocked(a.data(), n, 0, n) : blocked(a.data(), n);
    if (f) zero_strict_upper(a.data(), n);
    return f;
}

Factorisation cholesky_unblocked(std::span<double> a, std::size_t n, std::size_t start, std::size_t end) {
    detail::check_matrix("linalg::cholesky_unblocked", "a", a.size(), n, n);
    if (start > end || end > n)
        internal_failure(fmt::format("linalg::cholesky_unblocked: the block {}..{} does not lie in a {} × {} matrix",
                                     start, end, n, n));
    if (end - start > unblocked_max_rows)
        internal_failure(fmt::format("linalg::cholesky_unblocked: a block has at most {} rows, got {}",
                                     unblocked_max_rows, end - start));
    return unblocked(a.data(), n, start, end);
}

std::optional<double> cholesky_jittered(std::span<const double> a, std::span<double> out, std::size_t n,
                                        double scale) {
    if (a.size() != out.size())
        internal_failure(fmt::format("linalg::cholesky_jittered: `a` has {} values and `out` {}", a.size(), out.size()));
    detail::check_matrix("linalg::cholesky_jittered", "a", a.size(), n, n);
    double jitter = 0.0;
    if (n == 0) return jitter;
    for (;;) {
        std::copy(a.begin(), a.end(), out.begin());
        for (std::size_t i = 0; i < n; ++i) out[i * n + i] += jitter;
        if (cholesky(out, n)) return jitter;
        jitter = jitter == 0.0 ? 1e-10 * scale : jitter * 10.0;
        // Also ends the loop for a NaN, zero or negative scale.
        if (!(jitter > 0.0 && jitter <= scale)) return std::nullopt;
    }
}

}  // namespace quorlane::linalg
