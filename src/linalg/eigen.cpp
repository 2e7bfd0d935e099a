#include "linalg/eigen.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "linalg/lanes.hpp"
#include "linalg/shape.hpp"
#include "pool.hpp"

// Householder tridiagonalisation (tred2) and the implicit QL iteration (tql2) of the
// EISPACK family. Every element is computed with the operations of the plain sequential
// formulation in the same order; the loops are only regrouped (independent sums side by
// side, work on one column or row block carried through several steps, rotations applied
// after they are known) so that the results do not depend on the lane width or the
// number of threads.

namespace quorlane::linalg {
namespace {

using detail::lanes;
using detail::load;
using detail::Narrow;
using detail::splat;
using detail::store;
using detail::Wide;

constexpr int max_iterations = 100;
constexpr double eps = 0x1p-52;

// max·√((min/max)² + 1) over |x| and |y|, 0 when both are 0. NaN in either gives NaN
// (a max or min that skipped it would turn a broken rotation into plausible numbers).
double hypot(double x, double y) {
    if (std::isnan(x) || std::isnan(y)) return std::numeric_limits<double>::quiet_NaN();
    double ax = std::fabs(x), ay = std::fabs(y);
    double hi = ax, lo = ay;
    if (ax < ay) hi = ay, lo = ax;
    if (hi == 0.0) return 0.0;
    double q = lo / hi;
    return hi * std::sqrt(q * q + 1.0);
}

// The working matrix V with V[i][j] at j·n + i: column j of V is contiguous, which is
// the direction every inner loop below walks. It starts as a copy of the input, so V[i][j]
// with i ≥ j is the upper triangle of the row-major input.
struct Work {
    std::size_t n;
    std::vector<double> v, d, e;
    double* col(std::size_t j) { return v.data() + j * n; }
};

// Loops over independent columns or rows go to the pool only when they touch at least
// this many elements, so that small matrices never pay for dispatch.
constexpr std::size_t pool_work = std::size_t{1} << 16;

template <class F>
void split(std::size_t count, std::size_t chunk, std::size_t work, F&& body) {
    if (work < pool_work || count <= chunk) {
        body(std::size_t{0}, count);
        return;
    }
    pool::parallel_for_chunks(count, chunk, body);
}

// Width of the column groups whose sums run side by side as independent chains, each
// still adding its terms in its own order.
constexpr std::size_t group = 8;

// --- Reduction to tridiagonal form -------------------------------------------------

// e[k] += Σ over the group's columns q, in order, of col_q[k]·f_q, for k in [begin, end).
template <class V>
QUORLANE_LANES_INLINE void add_columns(double* e, const double* const* col, const double* f, std::size_t count,
                                       std::size_t begin, std::size_t end) {
    constexpr std::size_t L = lanes<V>;
    std::size_t k = begin;
    for (; k + L <= end; k += L) {
        V x = load<V>(e + k);
        for (std::size_t q = 0; q < count; ++q) x += load<V>(col[q] + k) * splat<V>(f[q]);
        store<V>(e + k, x);
    }
    for (; k < end; ++k) {
        double x = e[k];
        for (std::size_t q = 0; q < count; ++q) x += col[q][k] * f[q];
        e[k] = x;
    }
}

// The product e ← A·u of a reduction step (columns j < i, f_j = d[j]) is, in its
// sequential form: for j in order, g = e[j] + V[j][j]·f_j, then for k = j+1 … i−1:
// g += V[k][j]·d[k] and e[k] += V[k][j]·f_j; finally e[j] = g. Here `count` columns from
// j0 go at once: the rows inside the group first take the terms of the group's earlier
// columns, then the chains g run side by side and e takes the group's terms row by row,
// each sum still in its own order.
template <class V>
QUORLANE_LANES_INLINE void product_columns(Work& w, std::size_t i, std::size_t j0, std::size_t count) {
    const double* d = w.d.data();
    double* e = w.e.data();
    const double* col[group];
    double f[group], g[group];
    for (std::size_t q = 0; q < count; ++q) col[q] = w.col(j0 + q), f[q] = d[j0 + q];
    for (std::size_t r = 0; r < count; ++r) {
        std::size_t k = j0 + r;
        for (std::size_t q = 0; q < r; ++q) {
            g[q] += col[q][k] * d[k];
            e[k] += col[q][k] * f[q];
        }
        g[r] = e[k] + col[r][k] * f[r];
    }
    std::size_t k = j0 + count;
    if (count == group) {
        for (; k < i; ++k) {
            double dk = d[k];
            for (std::size_t q = 0; q < group; ++q) g[q] += col[q][k] * dk;
        }
    } else {
        for (; k < i; ++k)
            for (std::size_t q = 0; q < count; ++q) g[q] += col[q][k] * d[k];
    }
    add_columns<V>(e, col, f, count, j0 + count, i);
    for (std::size_t q = 0; q < count; ++q) e[j0 + q] = g[q];
}

// cj[k] ← cj[k] − (f·t[k] + g·u[k]) for k in [begin, end): the rank-two update of a
// reduction step, with u and t its d and e.
template <class V>
QUORLANE_LANES_INLINE void rank_two_column(double* cj, double f, double g, const double* t, const double* u,
                                           std::size_t begin, std::size_t end) {
    constexpr std::size_t L = lanes<V>;
    std::size_t k = begin;
    V fv = splat<V>(f), gv = splat<V>(g);
    for (; k + L <= end; k += L) store<V>(cj + k, load<V>(cj + k) - (fv * load<V>(t + k) + gv * load<V>(u + k)));
    for (; k < end; ++k) cj[k] -= (f * t[k] + g * u[k]);
}

// Householder reduction: d and e of the tridiagonal matrix, the reflections kept in V.
// A step needs the whole remaining triangle twice: for the product, and for the rank-two
// update that ends it. The next step needs only the last row of that update to start, so
// the rest of the update waits and is done column by column right before the next
// product reads the column: one trip through memory per step instead of two. The data
// moves too little per element for threads to pay, so this runs on the calling thread.
template <class V>
QUORLANE_LANES_INLINE void reduce(Work& w) {
    const std::size_t n = w.n;
    double* d = w.d.data();
    double* e = w.e.data();
    // The waiting update: rows [j, waiting) of every column j < waiting, from the d and e
    // of the step that made it.
    std::vector<double> u(n), t(n);
    std::size_t waiting = 0;
    auto finish = [&](std::size_t j) {
        if (j < waiting) rank_two_column<V>(w.col(j), u[j], t[j], t.data(), u.data(), j, waiting);
    };
    for (std::size_t j = 0; j < n; ++j) d[j] = w.col(j)[n - 1];
    for (std::size_t i = n - 1; i > 0; --i) {
        double scale = 0.0, h = 0.0;
        for (std::size_t k = 0; k < i; ++k) scale += std::fabs(d[k]);
        if (scale == 0.0) {
            for (std::size_t j = 0; j < waiting; ++j) finish(j);
            waiting = 0;
            e[i] = d[i - 1];
            for (std::size_t j = 0; j < i; ++j) {
                d[j] = w.col(j)[i - 1];
                w.col(j)[i] = 0.0;
                w.col(i)[j] = 0.0;
            }
        } else {  // also for a NaN scale
            for (std::size_t k = 0; k < i; ++k) {
                d[k] /= scale;
                h += d[k] * d[k];
            }
            double f = d[i - 1];
            double g = std::sqrt(h);
            if (f > 0) g = -g;
            e[i] = scale * g;
            h = h - f * g;
            d[i - 1] = f - g;
            for (std::size_t j = 0; j < i; ++j) {
                e[j] = 0.0;
                w.col(i)[j] = d[j];
            }
            for (std::size_t j0 = 0; j0 < i; j0 += group) {
                std::size_t count = i - j0 < group ? i - j0 : group;
                for (std::size_t q = 0; q < count; ++q) finish(j0 + q);
                product_columns<V>(w, i, j0, count);
            }
            f = 0.0;
            for (std::size_t k = 0; k < i; ++k) {
                e[k] /= h;
                f += e[k] * d[k];
            }
            double hh = f / (h + h);
            for (std::size_t k = 0; k < i; ++k) e[k] -= hh * d[k];
            // The update's row i − 1 now: it is the next step's d.
            std::copy(d, d + i, u.begin());
            std::copy(e, e + i, t.begin());
            for (std::size_t j = 0; j < i; ++j) {
                double* cj = w.col(j);
                cj[i - 1] -= (u[j] * t[i - 1] + t[j] * u[i - 1]);
                d[j] = cj[i - 1];
                cj[i] = 0.0;
            }
            waiting = i - 1;
        }
        d[i] = h;
    }
    for (std::size_t j = 0; j < waiting; ++j) finish(j);
}

void reduce_narrow(Work& w) { reduce<Narrow>(w); }
QUORLANE_WIDE_TARGET void reduce_wide(Work& w) { reduce<Wide>(w); }

// --- Accumulation of the reflections -------------------------------------------------

// Step i (i = 0 … n − 2), in its sequential form: set up column i (V[n−1][i] ← V[i][i],
// V[i][i] ← 1); when h_i = d[i+1] ≠ 0, every column j ≤ i takes
// g = Σ_{k≤i} u_i[k]·V[k][j] and V[k][j] −= g·(u_i[k]/h_i) for k ≤ i, u_i being the rows
// 0 … i of column i + 1; then those rows of column i + 1 become 0. u_i is not changed
// before step i, so with the u of a block of steps saved aside each column can take all
// the block's steps in a row: the column stays in cache, the columns are independent,
// and every element sees the same operations in the same order.
constexpr std::size_t block_steps = 32;

struct Reflections {
    std::size_t i0, i1;      // the steps of the block
    const double* u;         // u_i at (i − i0)·n
    const double* scaled;    // u_i[k] / h_i at (i − i0)·n
    const double* h;         // h_i at i − i0
};

// Columns transformed together: eight vectors' worth, enough independent sums to hide
// the latency of an addition. Within a block they are held transposed, a row of the
// group side by side, so that the sums of the columns and their updates run on whole
// vectors: each lane is one column, adding its terms in row order as before.
template <class V>
inline constexpr std::size_t transform_group = 8 * lanes<V>;
constexpr std::size_t transform_task = 32;  // columns per task: a multiple of every group

template <class V>
QUORLANE_LANES_INLINE void transform_columns(Work& w, const Reflections& r, std::size_t j0, std::size_t count,
                                             double* t) {
    constexpr std::size_t L = lanes<V>, C = transform_group<V>, per_row = C / L;
    const std::size_t n = w.n, rows = r.i1;  // the block's steps touch rows below i1 only
    for (std::size_t q = 0; q < C; ++q) {
        if (q < count) {
            const double* c = w.col(j0 + q);
            for (std::size_t k = 0; k < rows; ++k) t[k * C + q] = c[k];
        } else {
            for (std::size_t k = 0; k < rows; ++k) t[k * C + q] = 0.0;
        }
    }
    for (std::size_t i = j0 > r.i0 ? j0 : r.i0; i < r.i1; ++i) {
        if (i < j0 + count) {
            // Column i starts here: the zeros of step i − 1, then its own set-up. Its
            // lane took updates of earlier steps on rows below i; they are wiped here.
            std::size_t q = i - j0;
            for (std::size_t k = 0; k < i; ++k) t[k * C + q] = 0.0;
            w.col(i)[n - 1] = t[i * C + q];
            t[i * C + q] = 1.0;
        }
        if (!(r.h[i - r.i0] != 0.0)) continue;  // a NaN h takes the step
        const double* ui = r.u + (i - r.i0) * n;
        const double* di = r.scaled + (i - r.i0) * n;
        V g[per_row];
        for (std::size_t h = 0; h < per_row; ++h) g[h] = splat<V>(0.0);
        for (std::size_t k = 0; k <= i; ++k) {
            V x = splat<V>(ui[k]);
            for (std::size_t h = 0; h < per_row; ++h) g[h] += x * load<V>(t + k * C + h * L);
        }
        for (std::size_t k = 0; k <= i; ++k) {
            V y = splat<V>(di[k]);
            for (std::size_t h = 0; h < per_row; ++h) {
                double* p = t + k * C + h * L;
                store<V>(p, load<V>(p) - g[h] * y);
            }
        }
    }
    for (std::size_t q = 0; q < count; ++q) {
        double* c = w.col(j0 + q);
        for (std::size_t k = 0; k < rows; ++k) c[k] = t[k * C + q];
    }
}

void transform_narrow(Work& w, const Reflections& r, std::size_t j0, std::size_t count, double* t) {
    transform_columns<Narrow>(w, r, j0, count, t);
}

QUORLANE_WIDE_TARGET void transform_wide(Work& w, const Reflections& r, std::size_t j0, std::size_t count,
                                         double* t) {
    transform_columns<Wide>(w, r, j0, count, t);
}

void accumulate(Work& w) {
    const std::size_t n = w.n;
    const double* d = w.d.data();
    bool wide = detail::wide_lanes();
    std::vector<double> u(block_steps * n), scaled(block_steps * n);
    double h[block_steps];
    for (std::size_t i0 = 0; i0 + 1 < n; i0 += block_steps) {
        std::size_t i1 = n - 1 - i0 < block_steps ? n - 1 : i0 + block_steps;
        for (std::size_t i = i0; i < i1; ++i) {
            const double* next = w.col(i + 1);
            double hi = d[i + 1];
            h[i - i0] = hi;
            double* ui = u.data() + (i - i0) * n;
            double* si = scaled.data() + (i - i0) * n;
            for (std::size_t k = 0; k <= i; ++k) {
                ui[k] = next[k];
                si[k] = next[k] / hi;
            }
        }
        Reflections r{i0, i1, u.data(), scaled.data(), h};
        split(i1, transform_task, i1 * i1 * (i1 - i0) / 2, [&](std::size_t begin, std::size_t end) {
            std::size_t width = wide ? transform_group<Wide> : transform_group<Narrow>;
            std::vector<double> t(i1 * width);
            for (std::size_t j = begin; j < end; j += width) {
                std::size_t count = end - j < width ? end - j : width;
                if (wide)
                    transform_wide(w, r, j, count, t.data());
                else
                    transform_narrow(w, r, j, count, t.data());
            }
        });
    }
    std::fill(w.col(n - 1), w.col(n - 1) + (n - 1), 0.0);
}

void tred2(Work& w) {
    const std::size_t n = w.n;
    if (detail::wide_lanes())
        reduce_wide(w);
    else
        reduce_narrow(w);
    accumulate(w);
    double* d = w.d.data();
    for (std::size_t j = 0; j < n; ++j) {
        d[j] = w.col(j)[n - 1];
        w.col(j)[n - 1] = 0.0;
    }
    w.col(n - 1)[n - 1] = 1.0;
    w.e[0] = 0.0;
}

// --- QL iteration ----------------------------------------------------------------------

// The plane rotations of the QL sweeps act on V only, and nothing in the iteration reads
// V, so they are recorded and applied later, a few rows at a time: every element still
// sees the same rotations in the same order, the rows stay in registers along a sweep
// instead of making a trip through memory per rotation, and row blocks are independent.
struct Sweeps {
    struct Sweep {
        std::size_t low, high;  // rotations of columns (i, i + 1) for i = high − 1 down to low
        std::size_t first;      // index of its first rotation in cs
    };
    std::vector<Sweep> sweeps;
    std::vector<double> cs;  // c then s of every rotation, in order
    std::size_t rotations() const { return cs.size() / 2; }
};

// Applies the recorded sweeps to the rows k … k + count·lanes − 1.
template <class V, std::size_t count>
QUORLANE_LANES_INLINE void sweep_rows(Work& w, const Sweeps& recorded, std::size_t k) {
    constexpr std::size_t L = lanes<V>;
    for (const Sweeps::Sweep& sweep : recorded.sweeps) {
        V carry[count];  // the rows of column i + 1, rotated by the sweep so far
        const double* high = w.col(sweep.high) + k;
        for (std::size_t v = 0; v < count; ++v) carry[v] = load<V>(high + L * v);
        const double* r = recorded.cs.data() + 2 * sweep.first;
        for (std::size_t i = sweep.high; i-- > sweep.low; r += 2) {
            V c = splat<V>(r[0]), s = splat<V>(r[1]);
            double* x = w.col(i) + k;
            double* x1 = w.col(i + 1) + k;
            for (std::size_t v = 0; v < count; ++v) {
                V xi = load<V>(x + L * v);
                store<V>(x1 + L * v, s * xi + c * carry[v]);
                carry[v] = c * xi - s * carry[v];
            }
        }
        double* low = w.col(sweep.low) + k;
        for (std::size_t v = 0; v < count; ++v) store<V>(low + L * v, carry[v]);
    }
}

QUORLANE_LANES_INLINE void sweep_row(Work& w, const Sweeps& recorded, std::size_t k) {
    for (const Sweeps::Sweep& sweep : recorded.sweeps) {
        double carry = w.col(sweep.high)[k];
        const double* r = recorded.cs.data() + 2 * sweep.first;
        for (std::size_t i = sweep.high; i-- > sweep.low; r += 2) {
            double c = r[0], s = r[1];
            double xi = w.col(i)[k];
            w.col(i + 1)[k] = s * xi + c * carry;
            carry = c * xi - s * carry;
        }
        w.col(sweep.low)[k] = carry;
    }
}

// 16 rows at a time: as many carried values as the registers hold.
template <class V>
QUORLANE_LANES_INLINE void sweep_row_range(Work& w, const Sweeps& recorded, std::size_t begin, std::size_t end) {
    constexpr std::size_t L = lanes<V>;
    std::size_t k = begin;
    for (; k + 16 <= end; k += 16) sweep_rows<V, 16 / L>(w, recorded, k);
    for (; k + L <= end; k += L) sweep_rows<V, 1>(w, recorded, k);
    for (; k < end; ++k) sweep_row(w, recorded, k);
}

void sweep_narrow(Work& w, const Sweeps& recorded, std::size_t begin, std::size_t end) {
    sweep_row_range<Narrow>(w, recorded, begin, end);
}

QUORLANE_WIDE_TARGET void sweep_wide(Work& w, const Sweeps& recorded, std::size_t begin, std::size_t end) {
    sweep_row_range<Wide>(w, recorded, begin, end);
}

constexpr std::size_t sweep_task_rows = 64;
constexpr std::size_t rotation_batch = 1 << 14;  // recorded rotations applied together

void apply_sweeps(Work& w, Sweeps& recorded) {
    if (recorded.sweeps.empty()) return;
    bool wide = detail::wide_lanes();
    split(w.n, sweep_task_rows, w.n * recorded.rotations(), [&](std::size_t begin, std::size_t end) {
        if (wide)
            sweep_wide(w, recorded, begin, end);
        else
            sweep_narrow(w, recorded, begin, end);
    });
    recorded.sweeps.clear();
    recorded.cs.clear();
}

// Returns n when every eigenvalue converged, else the index of the first that did not.
std::size_t tql2(Work& w) {
    const std::size_t n = w.n;
    double* d = w.d.data();
    double* e = w.e.data();
    Sweeps recorded;
    for (std::size_t i = 1; i < n; ++i) e[i - 1] = e[i];
    e[n - 1] = 0.0;
    double f = 0.0, tst1 = 0.0;
    for (std::size_t l = 0; l < n; ++l) {
        double size = std::fabs(d[l]) + std::fabs(e[l]);
        if (size > tst1) tst1 = size;  // a NaN size leaves tst1 as it was
        std::size_t m = l;
        while (m < n - 1 && std::fabs(e[m]) > eps * tst1) ++m;
        if (m > l) {
            int iteration = 0;
            for (;;) {
                ++iteration;
                double g = d[l];
                double p = (d[l + 1] - g) / (e[l] + e[l]);
                double r = hypot(p, 1.0);
                if (p < 0) r = -r;
                d[l] = e[l] / (p + r);
                d[l + 1] = e[l] * (p + r);
                double dl1 = d[l + 1];
                double h = g - d[l];
                for (std::size_t i = l + 2; i < n; ++i) d[i] -= h;
                f = f + h;
                p = d[m];
                double c = 1.0, c2 = 1.0, c3 = 1.0;
                double el1 = e[l + 1];
                double s = 0.0, s2 = 0.0;
                recorded.sweeps.push_back({l, m, recorded.rotations()});
                for (std::size_t i = m; i-- > l;) {
                    c3 = c2;
                    c2 = c;
                    s2 = s;
                    g = c * e[i];
                    h = c * p;
                    r = hypot(p, e[i]);
                    e[i + 1] = s * r;
                    s = e[i] / r;
                    c = p / r;
                    p = c * d[i] - s * g;
                    d[i + 1] = h + s * (c * g + s * d[i]);
                    recorded.cs.push_back(c);
                    recorded.cs.push_back(s);
                }
                if (recorded.rotations() >= rotation_batch) apply_sweeps(w, recorded);
                p = (((-s * s2) * c3) * el1) * e[l] / dl1;
                e[l] = s * p;
                d[l] = c * p;
                if (std::fabs(e[l]) <= eps * tst1) break;  // a NaN e[l] goes on iterating
                if (iteration == max_iterations) return l;
            }
        }
        d[l] = d[l] + f;
        e[l] = 0.0;
    }
    apply_sweeps(w, recorded);
    return n;
}

}  // namespace

std::expected<EigenDecomposition, NotConverged> symmetric_eigen(std::span<const double> a, std::size_t n) {
    detail::check_matrix("linalg::symmetric_eigen", "a", a.size(), n, n);
    if (n == 0) return EigenDecomposition{};
    Work w{n, std::vector<double>(a.begin(), a.end()), std::vector<double>(n), std::vector<double>(n)};
    tred2(w);
    if (std::size_t stalled = tql2(w); stalled < n) return std::unexpected(NotConverged{stalled});
    return EigenDecomposition{std::move(w.d), std::move(w.v)};
}

std::vector<double> transpose(std::span<const double> values, std::size_t columns) {
    std::vector<double> out;
    if (columns == 0) return out;
    out.reserve(values.size());
    for (std::size_t i = 0; i < columns; ++i)
        for (std::size_t k = i; k < values.size(); k += columns) out.push_back(values[k]);
    return out;
}

}  // namespace quorlane::linalg
