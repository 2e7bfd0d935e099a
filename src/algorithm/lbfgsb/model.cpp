/*
 * Builds a quadratic model of a function from recent changes in point and gradient, and uses it to
 * choose the next point within bounds. The model's matrix is θI - W·M·Wᵀ with W = [Y, θS], so pair
 * lists and small tables are enough to hold it. Once pairs exist, middle_factor must come from
 * factor_middle() of the same model before cauchy_point() runs; that call leaves at_bound and c
 * for subspace_step(), which improves the variables still free. update() adds a pair after a step.
 * projected_gradient_norm() stands apart and measures how far a point is from stationary.
 */
#include "algorithm/lbfgsb/model.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "internal_failure.hpp"
#include "linalg/blas.hpp"
#include "linalg/cholesky.hpp"
#include "linalg/triangular.hpp"

namespace quorlane::algorithm::lbfgsb {
namespace {

// min(hi, max(lo, v)) that lets a NaN v through.
double clamp_within(double v, double lo, double hi) {
    if (v != v) return v;
    return v < lo ? lo : (v > hi ? hi : v);
}

double dot(std::span<const double> a, std::span<const double> b, std::size_t n) {
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) sum += a[i] * b[i];
    return sum;
}

void check_bounds(std::span<const double> lower, std::span<const double> upper, std::size_t n) {
    QUORLANE_ENSURE(lower.size() >= n && upper.size() >= n, "bounds cover every variable");
    for (std::size_t i = 0; i < n; ++i)
        QUORLANE_ENSURE(lower[i] <= upper[i], "each lower bound is at most its upper bound");
}

}  // namespace

// The m-by-m tables are allocated before the m-by-n pair lists: for a memory too large
// for the machine they are the allocation that fails, at once, before gigabytes of pair
// lists have been zeroed.
LbfgsbModel::LbfgsbModel(std::size_t dimension, std::size_t memory)
    : dimension_(dimension),
      memory_(memory),
      sy_(memory * memory, 0.0),
      ss_(memory * memory, 0.0),
      yy_(memory * memory, 0.0) {
    QUORLANE_ENSURE(memory >= 1, "a model keeps at least one pair");
    s_.assign(memory * dimension, 0.0);
    y_.assign(memory * dimension, 0.0);
}

// Sizes are compared by division because m·n or m·m could itself overflow. m must be at least 1,
// since the last test divides by it.
bool memory_fits(std::uint64_t m, std::uint64_t n) {
    constexpr std::uint64_t limit = std::numeric_limits<std::size_t>::max() / sizeof(double) / 8;
    if (m > limit) return false;
    if (n != 0 && m > limit / n) return false;
    if (m > limit / m) return false;
    return true;
}

LbfgsbMemory LbfgsbModel::record() const {
    return {.dimension = dimension_,
            .memory = memory_,
            .steps = s_,
            .gradient_changes = y_,
            .head = head_,
            .count = count_,
            .step_gradient_products = sy_,
            .step_products = ss_,
            .gradient_change_products = yy_,
            .theta = theta_};
}

LbfgsbModel LbfgsbModel::from_record(LbfgsbMemory r) {
    // Built with a memory of 1 so that little is allocated, since the moved lists replace these
    // just below.
    LbfgsbModel out(static_cast<std::size_t>(r.dimension), 1);
    out.memory_ = static_cast<std::size_t>(r.memory);
    out.s_ = std::move(r.steps);
    out.y_ = std::move(r.gradient_changes);
    out.head_ = static_cast<std::size_t>(r.head);
    out.count_ = static_cast<std::size_t>(r.count);
    out.sy_ = std::move(r.step_gradient_products);
    out.ss_ = std::move(r.step_products);
    out.yy_ = std::move(r.gradient_change_products);
    out.theta_ = r.theta;
    QUORLANE_ENSURE(out.memory_ >= 1 && out.head_ < out.memory_ && out.count_ <= out.memory_ &&
                        out.s_.size() == out.memory_ * out.dimension_ && out.y_.size() == out.s_.size() &&
                        out.sy_.size() == out.memory_ * out.memory_ && out.ss_.size() == out.sy_.size() &&
                        out.yy_.size() == out.sy_.size(),
                    "a restored model has the sizes of its memory");
    return out;
}

std::span<const double> LbfgsbModel::s_row(std::size_t i) const {
    return std::span<const double>(s_).subspan(slot(i) * dimension_, dimension_);
}
std::span<const double> LbfgsbModel::y_row(std::size_t i) const {
    return std::span<const double>(y_).subspan(slot(i) * dimension_, dimension_);
}

bool LbfgsbModel::update(std::span<const double> x_new, std::span<const double> x_old,
                         std::span<const double> g_new, std::span<const double> g_old, double epsilon) {
    const std::size_t n = dimension_;
    QUORLANE_ENSURE(x_new.size() >= n && x_old.size() >= n && g_new.size() >= n && g_old.size() >= n,
                    "a correction pair covers every variable");
    // Nothing is stored until the pair passes the test, so a rejected pair leaves the model as it
    // was.
    double yy_new = 0.0, sy_new = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double yi = g_new[i] - g_old[i];
        yy_new += yi * yi;
    }
    for (std::size_t i = 0; i < n; ++i) sy_new += (g_new[i] - g_old[i]) * (x_new[i] - x_old[i]);
    // With epsilon zero or more this makes s·y positive, which factor_middle() and middle_times()
    // need because they divide by the diagonal of sy.
    if (!std::isfinite(yy_new) || !std::isfinite(sy_new) || !(sy_new > epsilon * yy_new)) return false;

    const std::size_t m = memory_;
    // The pair lists form a ring, but the tables stay ordered from oldest to newest. With m = 3,
    // head 0 and three pairs, head becomes 1, the tables move up and left by one, and the new pair
    // goes to row (1 + 2) % 3 = 0, over the oldest.
    if (count_ == m) {
        head_ = (head_ + 1) % m;
        count_ = m - 1;
        for (std::vector<double>* matrix : {&sy_, &ss_, &yy_})
            for (std::size_t i = 0; i + 1 < m; ++i)
                for (std::size_t j = 0; j + 1 < m; ++j) (*matrix)[i * m + j] = (*matrix)[(i + 1) * m + j + 1];
    }
    const std::size_t r = (head_ + count_) % m;
    for (std::size_t i = 0; i < n; ++i) {
        s_[r * n + i] = x_new[i] - x_old[i];
        y_[r * n + i] = g_new[i] - g_old[i];
    }
    // Counted before the products are taken, because row_dots() covers count_ rows and the new
    // pair must be among them.
    ++count_;
    const std::size_t k = count_, a = k - 1;

    // Four k-vectors: on the stack for small memories.
    std::array<double, 4 * 64> fixed_area;
    std::vector<double> heap_area;
    std::span<double> area;
    if (k <= 64) area = std::span<double>(fixed_area).first(4 * k);
    else {
        heap_area.assign(4 * k, 0.0);
        area = std::span<double>(heap_area);
    }
    const std::span<double> u1 = area.subspan(0, k), u2 = area.subspan(k, k), u3 = area.subspan(2 * k, k),
                            u4 = area.subspan(3 * k, k);
    const std::span<const double> s_new(s_.data() + r * n, n), y_new(y_.data() + r * n, n);
    row_dots(true, y_new, u1);
    row_dots(false, s_new, u2);
    row_dots(true, s_new, u3);
    row_dots(false, y_new, u4);
    // Entry (i, j) of sy is s_i·y_j, which is not symmetric, so its last column and last row need
    // separate products. For ss and yy one product fills both places.
    for (std::size_t i = 0; i <= a; ++i) {
        sy_[i * m + a] = u1[i];
        sy_[a * m + i] = u2[i];
        ss_[i * m + a] = ss_[a * m + i] = u3[i];
        yy_[i * m + a] = yy_[a * m + i] = u4[i];
    }
    // For y·y = 2 and s·y = 0.5 this gives 4.
    theta_ = yy_new / sy_new;
    return true;
}

// head_ and the old numbers may stay: rows beyond count_ are not used, and update() writes their
// entries again as pairs return.
void LbfgsbModel::clear() {
    count_ = 0;
    theta_ = 1.0;
}

// Keeps the newest pairs and drops the e oldest: of 5 pairs with a new memory of 3, pairs 2 to 4
// become rows 0 to 2. θ carries over because it comes from the newest pair.
LbfgsbModel LbfgsbModel::with_memory(std::size_t memory) const {
    LbfgsbModel out(dimension_, memory);
    const std::size_t d = std::min(memory, count_), e = count_ - d, n = dimension_;
    for (std::size_t w = 0; w < d; ++w) {
        const std::size_t from = (e + w + head_) % memory_;
        std::copy_n(s_.begin() + from * n, n, out.s_.begin() + w * n);
        std::copy_n(y_.begin() + from * n, n, out.y_.begin() + w * n);
    }
    for (std::size_t w = 0; w < d; ++w)
        for (std::size_t v = 0; v < d; ++v) {
            out.sy_[w * memory + v] = sy(e + w, e + v);
            out.ss_[w * memory + v] = ss(e + w, e + v);
            out.yy_[w * memory + v] = yy(e + w, e + v);
        }
    out.count_ = d;
    out.head_ = 0;
    out.theta_ = d > 0 ? theta_ : 1.0;
    return out;
}

void LbfgsbModel::row_dots(bool of_s, std::span<const double> v, std::span<double> out) const {
    const std::size_t k = count_, n = dimension_;
    QUORLANE_ENSURE(out.size() >= k && v.size() >= n, "row products fit their lists");
    if (k == 0) return;
    const std::vector<double>& storage = of_s ? s_ : y_;
    // The rows in use form at most two runs in storage. With memory 5, head 3 and 4 pairs, the
    // first run is rows 3 and 4 and the second rows 0 and 1, so out is ordered from oldest to
    // newest.
    const std::size_t first = std::min(head_ + k, memory_) - head_;
    linalg::gemv(first, n, 1.0, std::span<const double>(storage).subspan(head_ * n, first * n), v, 0.0,
                 out.first(first));
    if (first < k)
        linalg::gemv(k - first, n, 1.0, std::span<const double>(storage).first((k - first) * n), v, 0.0,
                     out.subspan(first, k - first));
}

// The first k results belong to Y and the next k to θS; middle_times() and add_w_times() expect
// this same order.
void LbfgsbModel::wt_times(std::span<const double> v, std::span<double> out) const {
    const std::size_t k = count_;
    QUORLANE_ENSURE(out.size() >= 2 * k, "Wᵀv fits its list");
    row_dots(false, v, out.first(k));
    row_dots(true, v, out.subspan(k, k));
    for (std::size_t i = k; i < 2 * k; ++i) out[i] *= theta_;
}

// Adds scale·W·v to out, whose entry j belongs to variable indices[j]. With all set the indices
// are not read and entry j is variable j.
void LbfgsbModel::add_w_times(std::span<const std::size_t> indices, bool all, double scale,
                              std::span<const double> v, std::span<double> out) const {
    const std::size_t k = count_;
    const std::size_t listed = all ? dimension_ : indices.size();
    const std::size_t updated = std::min(listed, out.size());
    QUORLANE_ENSURE(v.size() >= 2 * k, "W·v takes 2k values");
    for (std::size_t i = 0; i < k; ++i) {
        const std::span<const double> s = s_row(i), y = y_row(i);
        const double a = theta_ * scale * v[k + i], b = scale * v[i];
        for (std::size_t j = 0; j < updated; ++j) {
            const std::size_t q = all ? j : indices[j];
            out[j] = a * s[q] + (b * y[q] + out[j]);
        }
    }
}

// Factors θ·SᵀS + L·D⁻¹·Lᵀ, where D is the diagonal of SᵀY and L the part below it. The sum ends
// before j because L is zero on and above its diagonal. False means the Cholesky factorisation
// failed. The factor is out of date after any change to the pairs.
bool LbfgsbModel::factor_middle(std::vector<double>& factor) const {
    const std::size_t k = count_;
    factor.assign(k * k, 0.0);
    for (std::size_t i = 0; i < k; ++i)
        for (std::size_t j = 0; j <= i; ++j) {
            double sum = 0.0;
            for (std::size_t l = 0; l < j; ++l) sum += (sy(i, l) * sy(j, l)) / sy(l, l);
            factor[i * k + j] = theta_ * ss(i, j) + sum;
        }
    return linalg::cholesky(factor, k).has_value();
}

// Multiplies by M by solving [-D, Lᵀ; L, θSᵀS]·out = v. Eliminating the first half leaves the
// matrix from factor_middle() for the second half, which then yields the first. With one pair, s·y
// = 2, s·s = 1, θ = 3 and v = (1, 1), the second value is 1/3 and the first is (0 - 1) / 2 = -0.5.
void LbfgsbModel::middle_times(std::span<const double> factor, std::span<const double> v,
                               std::span<double> out) const {
    const std::size_t k = count_;
    if (k == 0) return;
    QUORLANE_ENSURE(v.size() >= 2 * k && out.size() >= 2 * k && factor.size() >= k * k, "M·v fits its lists");
    const std::span<const double> vy = v.first(k), vs = v.subspan(k, k);
    const std::span<double> oy = out.first(k), os = out.subspan(k, k);
    for (std::size_t i = 0; i < k; ++i) {
        double sum = 0.0;
        for (std::size_t j = 0; j < i; ++j) sum += (vy[j] / sy(j, j)) * sy(i, j);
        os[i] = vs[i] + sum;
    }
    linalg::solve_lower(factor.first(k * k), k, os);
    linalg::solve_lower_transposed(factor.first(k * k), k, os);
    for (std::size_t j = 0; j < k; ++j) {
        double sum = 0.0;
        for (std::size_t i = j + 1; i < k; ++i) sum += os[i] * sy(i, j);
        oy[j] = (sum - vy[j]) / sy(j, j);
    }
}

// Sets capacity only, so the later assign() calls do not reallocate for up to m pairs and n
// variables.
void LbfgsbWorkspace::reserve(std::size_t n, std::size_t m) {
    for (std::vector<double>* list : {&middle_factor, &yzzy, &szzy, &saas, &k11, &k21, &k22, &k21_solved})
        list->reserve(m * m);
    for (std::vector<double>* list : {&wtd, &c, &mv, &wb, &wtzr, &ksolve}) list->reserve(2 * m);
    for (std::vector<double>* list : {&d, &reduced_gradient, &direction}) list->reserve(n);
    breakpoints.reserve(n);
    at_bound.reserve(n);
    free.reserve(n);
    active.reserve(n);
}

// Follows x - t·g, halting each variable at its bound, to the first minimum of the model. Between
// breakpoints the path is straight and the model a parabola, with slope fp and curvature fpp at
// the start of the piece.
void LbfgsbWorkspace::cauchy_point(const LbfgsbModel& model, std::span<const double> x, std::span<const double> g,
                                   std::span<const double> lower, std::span<const double> upper,
                                   std::span<const std::uint8_t> fixed, std::span<double> x_cp) {
    const std::size_t n = model.dimension(), k = model.count();
    const double theta = model.theta();
    QUORLANE_ENSURE(x.size() == n && g.size() >= n && fixed.size() >= n && x_cp.size() == n,
                    "the Cauchy point covers every variable");
    check_bounds(lower, upper, n);

    d.assign(n, 0.0);
    // Fixed variables start as bound. One that is not fixed but has zero gradient stays put here,
    // yet remains free for subspace_step().
    at_bound.assign(fixed.begin(), fixed.begin() + static_cast<std::ptrdiff_t>(n));
    breakpoints.clear();
    std::size_t moving = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (fixed[i] != 0 || g[i] == 0.0) continue;
        // The t at which the variable meets its bound: x = 1, upper = 3 and g = -2 give 1. An
        // infinite bound gives an infinite t, so the variable counts as moving but has no
        // breakpoint.
        const double t = g[i] < 0.0 ? (x[i] - upper[i]) / g[i] : (x[i] - lower[i]) / g[i];
        if (t <= 0.0) {
            at_bound[i] = 1;
            continue;
        }
        d[i] = -g[i];
        if (std::isfinite(t)) breakpoints.push_back({t, i});
        ++moving;
    }
    std::copy(x.begin(), x.end(), x_cp.begin());
    c.assign(2 * k, 0.0);
    if (moving == 0) return;

    wtd.assign(2 * k, 0.0);
    mv.assign(2 * k, 0.0);
    wb.assign(2 * k, 0.0);
    model.wt_times(d, wtd);
    const std::span<double> p(wtd);
    const double dd = dot(d, d, n);
    // The slope at t = 0 is d·g, which equals -d·d because d is -g wherever it is not zero.
    double fp = -dd;
    double fpp = theta * dd;
    if (k > 0) {
        model.middle_times(middle_factor, p, mv);
        fpp = fpp - dot(p, mv, 2 * k);
    }
    // Rounding can drive the updated curvature to zero or below; this fraction of the first
    // curvature is the least value allowed as a divisor.
    const double floor = 0x1p-52 * fpp;
    double dt_min = dd / fpp;
    double t_old = 0.0;

    if (!breakpoints.empty()) {
        // Smallest t first, ties by the smaller variable.
        const auto later = [](const Breakpoint& a, const Breakpoint& b) {
            // The heap functions bring the greatest element to the front, so the order is
            // reversed. A heap also saves sorting breakpoints that the search does not reach.
            return a.t > b.t || (a.t == b.t && a.variable > b.variable);
        };
        std::make_heap(breakpoints.begin(), breakpoints.end(), later);
        std::pop_heap(breakpoints.begin(), breakpoints.end(), later);
        Breakpoint current = breakpoints.back();
        breakpoints.pop_back();
        std::size_t left = moving;
        for (;;) {
            const double t = current.t;
            const std::size_t b = current.variable;
            const double dt = t - t_old;
            // The minimum of this piece comes before its end, so t_old and dt_min already describe
            // it.
            if (dt_min < dt) break;
            x_cp[b] = d[b] > 0.0 ? upper[b] : lower[b];
            const double zb = x_cp[b] - x[b];
            const double gb = g[b];
            // c is Wᵀ(x_cp - x) and must reach this breakpoint before vc is formed from it.
            for (std::size_t i = 0; i < 2 * k; ++i) c[i] += dt * p[i];
            // Example with k = 0, θ = 1, x = (0, 0), g = (-1, -1) and upper bounds 0.5 and 10: fp
            // = -2 and fpp = 2 until t = 0.5, where fp becomes -2 + (1 + 1) - 0.5 = -0.5 and fpp
            // becomes 1. The minimum is then 0.5 further on, at t = 1, and x_cp = (0.5, 1).
            const double fp_next = fp + ((dt * fpp + gb * gb) + zb * (theta * gb));
            const double fpp_next = fpp - theta * (gb * gb);
            fp = fp_next;
            fpp = fpp_next;
            if (k > 0) {
                for (std::size_t i = 0; i < k; ++i) {
                    wb[i] = model.y_row(i)[b];
                    wb[k + i] = theta * model.s_row(i)[b];
                }
                model.middle_times(middle_factor, wb, mv);
                // These products need p as it was on the piece just ended; the loop below then
                // takes variable b out of it.
                const double vw = dot(mv, wb, 2 * k), vp = dot(mv, p, 2 * k), vc = dot(mv, c, 2 * k);
                fpp = fpp - ((gb * gb) * vw + (2.0 * gb) * vp);
                fp = fp - gb * vc;
                for (std::size_t i = 0; i < 2 * k; ++i) p[i] += gb * wb[i];
            }
            d[b] = 0.0;
            at_bound[b] = 1;
            if (--left == 0) {
                t_old = t;
                dt_min = 0.0;
                break;
            }
            fpp = fpp > floor ? fpp : floor;
            dt_min = -fp / fpp;
            // Variables with no finite breakpoint are still moving, so the last piece has no end
            // and dt_min is used in full.
            if (breakpoints.empty()) {
                t_old = t;
                break;
            }
            std::pop_heap(breakpoints.begin(), breakpoints.end(), later);
            const Breakpoint following = breakpoints.back();
            breakpoints.pop_back();
            t_old = t;
            current = following;
        }
    }
    // A slope that already rises gives a negative dt_min; the minimum is then the breakpoint
    // itself.
    dt_min = dt_min > 0.0 ? dt_min : 0.0;
    const double t_cp = t_old + dt_min;
    // Variables halted at a bound have d = 0 and keep the exact bound stored in the loop. For the
    // others the clamp removes rounding past a bound.
    for (std::size_t i = 0; i < n; ++i)
        if (d[i] != 0.0) x_cp[i] = clamp_within(d[i] * t_cp + x[i], lower[i], upper[i]);
    for (std::size_t i = 0; i < 2 * k; ++i) c[i] += dt_min * p[i];
}

// Minimises the model over the free variables, starting from x_cp, then brings the result back
// within the bounds. It must follow cauchy_point() with the same model, x and g, because it reads
// at_bound, c and middle_factor. When it returns false, x_bar holds x_cp.
bool LbfgsbWorkspace::subspace_step(const LbfgsbModel& model, std::span<const double> x,
                                    std::span<const double> g, std::span<const double> lower,
                                    std::span<const double> upper, std::span<const std::uint8_t> fixed,
                                    std::span<const double> x_cp, std::span<double> x_bar) {
    const std::size_t n = model.dimension(), k = model.count();
    const double theta = model.theta();
    QUORLANE_ENSURE(x_cp.size() == n && x_bar.size() == n && x.size() == n && g.size() >= n && fixed.size() >= n,
                    "the subspace step covers every variable");
    QUORLANE_ENSURE(at_bound.size() == n, "the subspace step follows a Cauchy point");
    check_bounds(lower, upper, n);
    std::copy(x_cp.begin(), x_cp.end(), x_bar.begin());
    free.clear();
    active.clear();
    for (std::size_t i = 0; i < n; ++i) {
        if (at_bound[i] == 0) free.push_back(i);
        else if (fixed[i] != 1) active.push_back(i);
    }
    if (free.empty()) return true;
    const std::size_t nf = free.size();
    // free is in rising order, so when it lists every variable its entry j is j, as add_w_times()
    // expects with all set.
    const bool all = nf == n;

    mv.assign(2 * k, 0.0);
    if (k > 0) model.middle_times(middle_factor, c, mv);
    reduced_gradient.assign(nf, 0.0);
    for (std::size_t j = 0; j < nf; ++j) {
        const std::size_t i = free[j];
        // With the W term below this is the model's gradient at x_cp: g + θ(x_cp - x) - W·M·c.
        reduced_gradient[j] = g[i] + theta * (x_cp[i] - x[i]);
    }
    if (k > 0) model.add_w_times(free, all, -1.0, mv, reduced_gradient);

    direction.assign(nf, 0.0);
    // The inverse of the model's free block is I/θ plus a correction through W. This is the first
    // part, complete when there are no pairs; the last add_w_times() adds the other.
    for (std::size_t j = 0; j < nf; ++j) direction[j] = -reduced_gradient[j] / theta;
    if (k > 0) {
        // Sums run over the shorter list. With 10 active and 990 free variables they take 10
        // terms, and the free part of yy and sy is found by subtracting from the model's tables.
        const bool over_active = active.size() < free.size();
        const std::vector<std::size_t>& chosen = over_active ? active : free;
        yzzy.assign(k * k, 0.0);
        szzy.assign(k * k, 0.0);
        saas.assign(k * k, 0.0);
        for (std::size_t i = 0; i < k; ++i) {
            const std::span<const double> si = model.s_row(i), yi = model.y_row(i);
            for (std::size_t j = 0; j < k; ++j) {
                const std::span<const double> sj = model.s_row(j), yj = model.y_row(j);
                double yyc = 0.0, ssc = 0.0, syc = 0.0;
                for (std::size_t q : chosen) {
                    if (j <= i) {
                        yyc += yi[q] * yj[q];
                        ssc += si[q] * sj[q];
                    }
                    syc += si[q] * yj[q];
                }
                if (j <= i) {
                    yzzy[i * k + j] = yzzy[j * k + i] = over_active ? model.yy(i, j) - yyc : yyc;
                    saas[i * k + j] = saas[j * k + i] = over_active ? ssc : model.ss(i, j) - ssc;
                }
                szzy[i * k + j] = over_active ? model.sy(i, j) - syc : syc;
            }
        }
        // The system to solve is [-k11, k21ᵀ; k21, θ·saas] with k11 = D + yzzy/θ. As a whole it is
        // not positive definite, so it is split into two Cholesky factorisations: k11, then k22 =
        // θ·saas + k21·k11⁻¹·k21ᵀ.
        k11.assign(k * k, 0.0);
        for (std::size_t i = 0; i < k * k; ++i) k11[i] = yzzy[i] / theta;
        for (std::size_t j = 0; j < k; ++j) k11[j * k + j] += model.sy(j, j);
        if (!linalg::cholesky(k11, k)) return false;
        // The part of SᵀY below its diagonal over all variables, less the whole of SᵀY over the
        // free ones.
        k21.assign(k * k, 0.0);
        for (std::size_t i = 0; i < k; ++i)
            for (std::size_t j = 0; j < k; ++j) k21[i * k + j] = (j < i ? model.sy(i, j) : 0.0) - szzy[i * k + j];
        k21_solved.assign(k21.begin(), k21.end());
        for (std::size_t i = 0; i < k; ++i) {
            const std::span<double> row = std::span<double>(k21_solved).subspan(i * k, k);
            linalg::solve_lower(k11, k, row);
            linalg::solve_lower_transposed(k11, k, row);
        }
        k22.assign(k * k, 0.0);
        for (std::size_t i = 0; i < k; ++i)
            for (std::size_t j = 0; j <= i; ++j) {
                double sum = 0.0;
                for (std::size_t l = 0; l < k; ++l) sum += k21[i * k + l] * k21_solved[j * k + l];
                k22[i * k + j] = k22[j * k + i] = theta * saas[i * k + j] + sum;
            }
        if (!linalg::cholesky(k22, k)) return false;

        wtzr.assign(2 * k, 0.0);
        // reduced_gradient is indexed by place in free, while wt_times() expects one value per
        // variable, so it fits only when all are free.
        if (all) {
            model.wt_times(reduced_gradient, wtzr);
        } else {
            for (std::size_t i = 0; i < k; ++i) {
                const std::span<const double> si = model.s_row(i), yi = model.y_row(i);
                double vy = 0.0, vs = 0.0;
                for (std::size_t j = 0; j < nf; ++j) {
                    vy += yi[free[j]] * reduced_gradient[j];
                    vs += si[free[j]] * reduced_gradient[j];
                }
                wtzr[i] = vy;
                wtzr[k + i] = theta * vs;
            }
        }
        ksolve.assign(wtzr.begin(), wtzr.begin() + static_cast<std::ptrdiff_t>(k));
        linalg::solve_lower(k11, k, ksolve);
        linalg::solve_lower_transposed(k11, k, ksolve);
        wb.assign(2 * k, 0.0);
        // The second half us is solved first, through k22, because uy depends on it.
        const std::span<double> uy = std::span<double>(wb).first(k), us = std::span<double>(wb).subspan(k, k);
        for (std::size_t i = 0; i < k; ++i) {
            double sum = 0.0;
            for (std::size_t l = 0; l < k; ++l) sum += k21[i * k + l] * ksolve[l];
            us[i] = wtzr[k + i] + sum;
        }
        linalg::solve_lower(k22, k, us);
        linalg::solve_lower_transposed(k22, k, us);
        for (std::size_t i = 0; i < k; ++i) {
            double sum = 0.0;
            for (std::size_t l = 0; l < k; ++l) sum += k21[l * k + i] * us[l];
            uy[i] = -wtzr[i] + sum;
        }
        linalg::solve_lower(k11, k, uy);
        linalg::solve_lower_transposed(k11, k, uy);
        model.add_w_times(free, all, -1.0 / (theta * theta), wb, direction);
    }

    bool clamped = false;
    for (std::size_t j = 0; j < nf; ++j) {
        const std::size_t i = free[j];
        const double v = x_cp[i] + direction[j];
        const double kept = clamp_within(v, lower[i], upper[i]);
        if (!(kept == v)) clamped = true;
        x_bar[i] = kept;
    }
    // Clamping can bend the step until it no longer leads downhill from x. The step from x_cp is
    // then shortened to the first bound it meets instead: x_cp = 1, upper = 2 and direction 4 give
    // a factor of 0.25.
    if (clamped) {
        double dd = 0.0;
        for (std::size_t i = 0; i < n; ++i) dd += (x_bar[i] - x[i]) * g[i];
        if (dd > 0.0) {
            double alpha = 1.0;
            for (std::size_t j = 0; j < nf; ++j) {
                const std::size_t i = free[j];
                double ratio;
                if (direction[j] > 0.0) ratio = (upper[i] - x_cp[i]) / direction[j];
                else if (direction[j] < 0.0) ratio = (lower[i] - x_cp[i]) / direction[j];
                else continue;
                if (ratio < alpha) alpha = ratio;
            }
            alpha = alpha > 0.0 ? alpha : 0.0;
            for (std::size_t j = 0; j < nf; ++j) {
                const std::size_t i = free[j];
                x_bar[i] = clamp_within(x_cp[i] + alpha * direction[j], lower[i], upper[i]);
            }
        }
    }
    return true;
}

// The largest change that a gradient step of length 1, cut off at the bounds, makes to a variable.
// With x = 1, g = -5 and upper = 3 the step ends at 3 and counts as 2. With no variables the
// result is 0.
double projected_gradient_norm(std::span<const double> x, std::span<const double> g, std::span<const double> lower,
                               std::span<const double> upper) {
    const std::size_t n = x.size();
    QUORLANE_ENSURE(g.size() >= n, "a gradient value per gene");
    check_bounds(lower, upper, n);
    for (std::size_t i = 0; i < n; ++i) QUORLANE_ENSURE(lower[i] == lower[i] && upper[i] == upper[i], "bounds are numbers");
    double largest = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double p = clamp_within(x[i] - g[i], lower[i], upper[i]) - x[i];
        // Returned at once, since the comparison below is false for NaN and would hide it.
        if (p != p) return p;
        const double a = std::fabs(p);
        if (a > largest) largest = a;
    }
    return largest;
}

}  // namespace quorlane::algorithm::lbfgsb
